// The controller item's raise sites all name one file, "source/cControllerDevice",
// whichever of the item's files raises: hosts know the item by that name. The
// line is then not the raising line of that file, so every such site takes a
// fixed line from qx/util/RaiseSiteLines.h.
#pragma once

#include <cstdint>

#include "qx/util/RaiseSiteLines.h"
#include "status/SourceInfo.h"

namespace nQxControllerSysApiExpert_16_2 {

constexpr const char* kDeviceSourceFile = "source/cControllerDevice";

constexpr SourceInfo DeviceSiteAt(std::uint32_t line) { return SourceInfo{kDeviceSourceFile, line, qxsrc::kComponent}; }

}  // namespace nQxControllerSysApiExpert_16_2
