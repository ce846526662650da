// The firmware update states an item reports, by number and name.
#pragma once

#include <cstdint>
#include <string>

#include "hostapi/ItqSysExpertFirmware.h"

namespace qxhost {

enum UpdateStateValue : std::int32_t {
  kStateUnknown = 0,
  kStateIdle = 2,
  kStateTokenIssued = -1,
  kStateExamining = -3,
  kStateRunning = -2,
  kStateRebootRequired = 4,
  kStateFailed = 5,
};

// "idle", "token issued", "examining", "running", "reboot required", "failed";
// "unknown" for 0 and for any value this tool has no name for.
const char* UpdateStateName(std::int32_t state);

struct UpdateStatus {
  std::int32_t state = kStateUnknown;
  std::int32_t progress = -1;  // -1: not reported
  std::string message;
};

// GetFirmwareUpdateStatus for one item; raises HostFailure when it fails.
UpdateStatus QueryUpdateStatus(ItqSysExpertFirmware2* firmware, const std::string& item);

}  // namespace qxhost
