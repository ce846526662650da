// A logind "block" inhibitor for shutdown and sleep, held while the controller is
// written: a machine that powers off mid-write may leave the controller without
// firmware. Without logind the write goes on; the caller says so.
#pragma once

#include <string>

#include "tools/common/UniqueFd.h"

namespace qxhost {

class ShutdownInhibitor {
 public:
  // Asks logind on the system bus; never raises. `why` is empty when held.
  explicit ShutdownInhibitor(const std::string& reason);
  // Closing the descriptor is what ends the inhibitor.
  ~ShutdownInhibitor() = default;
  ShutdownInhibitor(const ShutdownInhibitor&) = delete;
  ShutdownInhibitor& operator=(const ShutdownInhibitor&) = delete;

  bool Held() const { return static_cast<bool>(fd_); }
  const std::string& Why() const { return why_; }

 private:
  qxtools::UniqueFd fd_;
  std::string why_;
};

}  // namespace qxhost
