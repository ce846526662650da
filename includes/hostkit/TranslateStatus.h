// Maps a platform or driver status code to the HRESULT the host sees.
#pragma once

#include <cstdint>

#include "hostapi/HostTypes.h"

namespace hostkit {

// Exact matches only; any code not in the table gives E_FAIL.
HRESULT TranslateStatus(std::int32_t code);

}  // namespace hostkit
