// What a host needs to find and call the plug-in's one export.
#pragma once

#include "hostapi/IUnknown.h"

namespace hostapi {

inline constexpr const char kEntryPointName[] = "createQxControllerSysApiExpert";
inline constexpr const char kPluginFileName[] = "libqxcntsae.so.1";

// On success *out holds the object's primary interface with one reference owned by the caller.
using CreateExpertFn = HRESULT (*)(IUnknown** out);

}  // namespace hostapi
