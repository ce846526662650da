#include "tools/qxhost/session/ActionLockProbe.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "includes/cSysLatchBinding.h"
#include "tools/qxhost/session/LoadedLibrary.h"

namespace qxhost {

namespace {

// Longer ids than this are no id the service wrote.
constexpr std::size_t kMaxIdLength = 4096;

using HolderQuery = int (*)(char*, std::size_t);

}  // namespace

ActionLockAnswer AskActionLockHolder(void* service) {
  ActionLockAnswer answer;
  dlerror();
  const auto query = reinterpret_cast<HolderQuery>(dlsym(service, kHolderQuery));
  if (query == nullptr) {
    answer.queryMissing = true;
    answer.loaderText = LoaderError();
    return answer;
  }
  Dl_info where{};
  if (dladdr(reinterpret_cast<void*>(query), &where) != 0 && where.dli_fname != nullptr) {
    answer.servicePath = where.dli_fname;
  }
  std::vector<char> buffer(256);
  int length = query(buffer.data(), buffer.size());
  while (length == -ERANGE && buffer.size() < kMaxIdLength) {
    buffer.resize(buffer.size() * 2);
    length = query(buffer.data(), buffer.size());
  }
  if (length < 0) {
    answer.error = -length;
    return answer;
  }
  answer.seen = length > 0 ? ActionLockSeen::kHeld : ActionLockSeen::kFree;
  // The service stores the terminator; never trust more than the buffer holds.
  if (length > 0) answer.holder.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
  return answer;
}

ActionLockSeen ProbeActionLock(std::string& holder, std::string& problem) {
  // Only the one already loaded: the question is about the plug-in's service.
  const LoadedLibrary service(dlopen(kActionLockService, RTLD_LAZY | RTLD_NOLOAD));
  if (!service) {
    problem = "the action-lock service is not loaded";
    return ActionLockSeen::kUnknown;
  }
  const ActionLockAnswer answer = AskActionLockHolder(service.get());
  if (answer.queryMissing) problem = "the action-lock service offers no holder query";
  if (answer.error != 0) problem = std::string("its files cannot be used: ") + std::strerror(answer.error);
  holder = answer.holder;
  return answer.seen;
}

std::string MissingActionLockFunction() {
  const LoadedLibrary service(dlopen(kActionLockService, RTLD_LAZY | RTLD_NOLOAD));
  if (!service) return {};
  // The plug-in's own binding, so both name the same function.
  const char* missing = nQxControllerSysApiExpert_16_2::cSysLatchBinding(service.get()).Missing();
  return missing != nullptr ? missing : "";
}

}  // namespace qxhost
