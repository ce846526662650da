/*
 * Decides, call by call, whether an injected status replaces the real work. OnCall raises the
 * counts and compares them with the faults; each fault keeps the count from when it was set.
 * ClearFaults leaves the counts alone.
 */
#include "simulations/qxcntdrv/FaultTable.h"

namespace qxsim {

void FaultTable::Reset() {
  functionCalls_.clear();
  attributeCalls_.clear();
  ClearFaults();
}

void FaultTable::ClearFaults() {
  functionFaults_.clear();
  attributeFaults_.clear();
}

void FaultTable::SetFunctionFault(const std::string& function, const FaultRule& fault) {
  // A function not yet called gets a count of 0 here.
  functionFaults_[function] = ActiveFault{fault, functionCalls_[function]};
}

void FaultTable::SetAttributeFault(std::uint32_t attribute, const FaultRule& fault) {
  attributeFaults_[attribute] = ActiveFault{fault, attributeCalls_[attribute]};
}

bool FaultTable::Fires(const ActiveFault& fault, std::uint64_t count) {
  // Set at count 5 with nth 2, a fault fires at count 7 and not again, as 7 - 5 = 2.
  return fault.rule.nth == 0 || count - fault.countWhenSet == fault.rule.nth;
}

std::optional<std::int32_t> FaultTable::OnCall(const std::string& function, std::optional<std::uint32_t> attribute) {
  const std::uint64_t functionCount = ++functionCalls_[function];
  std::uint64_t attributeCount = 0;
  // Counted before any fault is looked up, so a firing function fault still advances it.
  if (attribute) attributeCount = ++attributeCalls_[*attribute];

  const auto byFunction = functionFaults_.find(function);
  if (byFunction != functionFaults_.end() && Fires(byFunction->second, functionCount))
    return byFunction->second.rule.status;
  if (attribute) {
    const auto byAttribute = attributeFaults_.find(*attribute);
    if (byAttribute != attributeFaults_.end() && Fires(byAttribute->second, attributeCount))
      return byAttribute->second.rule.status;
  }
  return std::nullopt;
}

std::uint64_t FaultTable::CallCount(const std::string& function) const {
  const auto it = functionCalls_.find(function);
  return it == functionCalls_.end() ? 0 : it->second;
}

}  // namespace qxsim
