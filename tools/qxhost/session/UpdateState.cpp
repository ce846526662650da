/*
 * Names the update states and fetches one item's status as a value: the call fills plain locals,
 * Check raises on failure, and only then are they converted.
 */
#include "tools/qxhost/session/UpdateState.h"

#include "hostapi/BStr.h"
#include "qx/util/Utf8.h"
#include "tools/qxhost/output/HostFailure.h"

namespace qxhost {

const char* UpdateStateName(std::int32_t state) {
  switch (state) {
    case kStateIdle:
      return "idle";
    case kStateTokenIssued:
      return "token issued";
    case kStateExamining:
      return "examining";
    case kStateRunning:
      return "running";
    case kStateRebootRequired:
      return "reboot required";
    case kStateFailed:
      return "failed";
    default:
      return "unknown";
  }
}

UpdateStatus QueryUpdateStatus(ItqSysExpertFirmware2* firmware, const std::string& item) {
  ULONG state = 0;
  // All ones turns into -1, the "not reported" progress, when cast below, so a plug-in that
  // succeeds without setting it does not seem to report 0.
  ULONG progress = 0xFFFFFFFFu;
  hostapi::BStrHolder text;
  Check(firmware->GetFirmwareUpdateStatus(qx::util::ToWide(item).c_str(), &state, &progress, text.put()),
        "GetFirmwareUpdateStatus");
  // The interface carries the signed states in unsigned fields.
  return UpdateStatus{static_cast<std::int32_t>(state), static_cast<std::int32_t>(progress),
                      qx::util::ToUtf8(text.get())};
}

}  // namespace qxhost
