// The firmware update states an item reports through GetFirmwareUpdateStatus.
// The numbers are what hosts compare with, so they never change.
#pragma once

#include <cstdint>

namespace nQxControllerSysApiExpert_16_2 {
namespace updatestate {

// Never set by the item; a begin still accepts it, as it accepts any state an update ended in.
constexpr std::int32_t kNone = 0;
constexpr std::int32_t kIdle = 2;
// A token was issued by the begin step.
constexpr std::int32_t kBegun = -1;
// UpdateFirmware is checking the image.
constexpr std::int32_t kExamining = -3;
// The update thread is writing the image.
constexpr std::int32_t kRunning = -2;
// The image was written; the controller applies it at its next reboot.
constexpr std::int32_t kApplied = 4;
constexpr std::int32_t kFailed = 5;

// The progress an update reports: the item never measures one.
constexpr std::int32_t kNoProgress = -1;

}  // namespace updatestate
}  // namespace nQxControllerSysApiExpert_16_2
