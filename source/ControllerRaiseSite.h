// Raise sites of the controller item's pieces all name the item's own file.
#pragma once

#include <cstdint>

#include "status/SourceInfo.h"

#define QX_DEVICE_HERE \
  (::SourceInfo{"source/cControllerDevice", static_cast<std::uint32_t>(__LINE__), ::qxsrc::kComponent})
