// Whether anyone holds the system's action lock, asked of the service the
// plug-in has loaded: a refused lock that nobody holds is no other update but a
// lock service this user may not use.
#pragma once

#include <string>

namespace qxhost {

enum class ActionLockSeen { kHeld, kFree, kUnknown };

// `holder` names the holder when held; `problem` says why unknown.
ActionLockSeen ProbeActionLock(std::string& holder, std::string& problem);

// The lock function the plug-in's service does not export, as the plug-in names
// it ("ObtainActionLock", "RemoveActionLock"); empty when both are there or no
// service is loaded.
std::string MissingActionLockFunction();

}  // namespace qxhost
