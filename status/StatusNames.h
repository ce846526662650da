// Named status codes and the "error_constant" texts raised with them.
#pragma once

#include <cstdint>

namespace nOSKITS100 {
struct tStatus {
  static constexpr std::int32_t kSoftwareFault = -52003;
  static constexpr std::int32_t kFeatureUnsupported = -52002;
};
}  // namespace nOSKITS100

namespace qxstatus {

constexpr std::int32_t kInvalidParameter = -52005;

constexpr const char* kSoftwareFaultName = "nOSKITS100::tStatus::kSoftwareFault";
constexpr const char* kFeatureUnsupportedName = "nOSKITS100::tStatus::kFeatureUnsupported";
constexpr const char* kInvalidParameterName = "oskiterr_invalidParameter";
constexpr const char* kDriverStatus7Name = "(-26930-7)";   // -26937
constexpr const char* kDriverStatus4Name = "(-26930-4)";   // -26934
constexpr const char* kMacroStatusName = "l_MacroStatus";  // any driver status

}  // namespace qxstatus
