#include "tools/qxhost/session/ActionLockProbe.h"

#include "includes/cSysLatchBinding.h"
#include "tools/qxhost/session/LoadedLibrary.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace qxhost {

ActionLockSeen ProbeActionLock(std::string& holder, std::string& problem) {
  // Only the one already loaded: the question is about the plug-in's service.
  const LoadedLibrary service(dlopen("libSysLatch.so.5", RTLD_LAZY | RTLD_NOLOAD));
  if (!service) {
    problem = "the action-lock service is not loaded";
    return ActionLockSeen::kUnknown;
  }
  using HolderQuery = int (*)(char*, std::size_t);
  const auto query = reinterpret_cast<HolderQuery>(dlsym(service.get(), "SysLatchCurrentHolder"));
  if (query == nullptr) {
    problem = "the action-lock service offers no holder query";
    return ActionLockSeen::kUnknown;
  }
  char buffer[512] = {};
  const int length = query(buffer, sizeof buffer);
  if (length < 0) {
    problem = std::string("its files cannot be used: ") + std::strerror(-length);
    return ActionLockSeen::kUnknown;
  }
  if (length == 0) return ActionLockSeen::kFree;
  holder.assign(buffer, strnlen(buffer, sizeof buffer));
  return ActionLockSeen::kHeld;
}

std::string MissingActionLockFunction() {
  const LoadedLibrary service(dlopen("libSysLatch.so.5", RTLD_LAZY | RTLD_NOLOAD));
  if (!service) return {};
  // The plug-in's own binding, so both name the same function.
  const char* missing = nQxControllerSysApiExpert_16_2::cSysLatchBinding(service.get()).Missing();
  return missing != nullptr ? missing : "";
}

}  // namespace qxhost
