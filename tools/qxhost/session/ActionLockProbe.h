// Whether anyone holds the system's action lock, asked of the action-lock
// service: by qxhost locks of the one it finds, by an update of the one the
// plug-in has loaded, where a refused lock that nobody holds is no other update
// but a lock service this user may not use.
#pragma once

#include <string>

namespace qxhost {

inline constexpr const char kActionLockService[] = "libSysLatch.so.5";
inline constexpr const char kHolderQuery[] = "SysLatchCurrentHolder";

enum class ActionLockSeen { kHeld, kFree, kUnknown };

// The service's answer; kUnknown with `queryMissing` or `error` saying why.
struct ActionLockAnswer {
  ActionLockSeen seen = ActionLockSeen::kUnknown;
  std::string holder;         // kHeld: the holder's id
  bool queryMissing = false;  // the service offers no holder query; `loaderText` says what the loader said
  std::string loaderText;
  int error = 0;            // the query failed with this errno
  std::string servicePath;  // the file the query lives in, when known
};

// Asks the service behind `service`, a handle from dlopen.
ActionLockAnswer AskActionLockHolder(void* service);

// The same of the service already loaded: `holder` names the holder when held;
// `problem` says why unknown.
ActionLockSeen ProbeActionLock(std::string& holder, std::string& problem);

// The lock function the plug-in's service does not export, as the plug-in names
// it ("ObtainActionLock", "RemoveActionLock"); empty when both are there or no
// service is loaded.
std::string MissingActionLockFunction();

}  // namespace qxhost
