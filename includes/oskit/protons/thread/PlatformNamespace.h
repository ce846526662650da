// The plug-in's own platform namespace. It also sees the shared platform
// primitives, so nOSKIT000::tPlatformMutex still names them from inside the plug-in.
#pragma once

namespace nOSKIT000 {}

namespace nQxControllerSysApiExpert_16_2::nOSKIT000 {
using namespace ::nOSKIT000;
}  // namespace nQxControllerSysApiExpert_16_2::nOSKIT000
