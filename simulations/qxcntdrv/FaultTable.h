// Call counting and injected statuses, per driver function and per attribute.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "simulations/qxcntdrv/SimSettings.h"

namespace qxsim {

class FaultTable {
 public:
  // Forgets every fault and every count.
  void Reset();
  void ClearFaults();
  // The nth call is counted from the moment the fault is set.
  void SetFunctionFault(const std::string& function, const FaultRule& fault);
  void SetAttributeFault(std::uint32_t attribute, const FaultRule& fault);

  // Counts one call; answers the status to return instead of doing the work, if any.
  // A function fault is checked before an attribute fault.
  std::optional<std::int32_t> OnCall(const std::string& function, std::optional<std::uint32_t> attribute);

  std::uint64_t CallCount(const std::string& function) const;

 private:
  struct ActiveFault {
    FaultRule rule;
    std::uint64_t countWhenSet = 0;
  };
  static bool Fires(const ActiveFault& fault, std::uint64_t count);

  std::map<std::string, std::uint64_t> functionCalls_;
  std::map<std::uint32_t, std::uint64_t> attributeCalls_;
  std::map<std::string, ActiveFault> functionFaults_;
  std::map<std::uint32_t, ActiveFault> attributeFaults_;
};

}  // namespace qxsim
