// The firmware update states an item reports, by number and name.
#pragma once

#include <cstdint>
#include <string>

#include "hostapi/ItqSysExpertFirmware.h"
#include "source/features/firmware/FirmwareUpdateState.h"

namespace qxhost {

// The plug-in's numbers under the names this tool prints.
enum UpdateStateValue : std::int32_t {
  kStateUnknown = nQxControllerSysApiExpert_16_2::updatestate::kNone,
  kStateIdle = nQxControllerSysApiExpert_16_2::updatestate::kIdle,
  kStateTokenIssued = nQxControllerSysApiExpert_16_2::updatestate::kBegun,
  kStateExamining = nQxControllerSysApiExpert_16_2::updatestate::kExamining,
  kStateRunning = nQxControllerSysApiExpert_16_2::updatestate::kRunning,
  kStateRebootRequired = nQxControllerSysApiExpert_16_2::updatestate::kApplied,
  kStateFailed = nQxControllerSysApiExpert_16_2::updatestate::kFailed,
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
