#include "includes/cSysLatchBinding.h"

#include <dlfcn.h>

namespace nQxControllerSysApiExpert_16_2 {

namespace {

template <class Fn>
Fn Lookup(void* library, const char* name) noexcept {
  if (library == nullptr) return nullptr;
  return reinterpret_cast<Fn>(dlsym(library, name));
}

// The service is already loaded with the plug-in; this only finds it again.
void* LinkedLibrary() noexcept {
  void* library = dlopen(syslatch::kLibraryName, RTLD_NOW | RTLD_NOLOAD);
  dlerror();  // leave no loader error pending for the host
  return library;
}

}  // namespace

cSysLatchBinding::cSysLatchBinding(void* library) noexcept
    : obtainConst_(Lookup<syslatch::ObtainConstFn>(library, syslatch::kObtainConstSymbol)),
      removeConst_(Lookup<syslatch::RemoveConstFn>(library, syslatch::kRemoveConstSymbol)) {
  if (obtainConst_ == nullptr) {
    obtainMutable_ = Lookup<syslatch::ObtainMutableFn>(library, syslatch::kObtainMutableSymbol);
  }
  if (removeConst_ == nullptr) {
    removeMutable_ = Lookup<syslatch::RemoveMutableFn>(library, syslatch::kRemoveMutableSymbol);
  }
  dlerror();
}

const cSysLatchBinding& cSysLatchBinding::Linked() noexcept {
  // Never closed: the loader keeps the service for as long as the plug-in is loaded.
  static const cSysLatchBinding binding(LinkedLibrary());
  return binding;
}

const char* cSysLatchBinding::Missing() const noexcept {
  if (obtainConst_ == nullptr && obtainMutable_ == nullptr) return "ObtainActionLock";
  if (removeConst_ == nullptr && removeMutable_ == nullptr) return "RemoveActionLock";
  return nullptr;
}

// The arguments are this call's own copies, so a service that writes to them changes
// nothing of ours.
std::int32_t cSysLatchBinding::Obtain(const qx::util::String& id, const qx::util::String& scope,
                                      qx::util::WString& answer) const {
  if (obtainConst_ != nullptr) return obtainConst_(id, scope, answer);
  qx::util::String idCopy(id);
  qx::util::String scopeCopy(scope);
  return obtainMutable_(idCopy, scopeCopy, answer);
}

std::int32_t cSysLatchBinding::Remove(const qx::util::String& id) const {
  if (removeConst_ != nullptr) return removeConst_(id);
  qx::util::String idCopy(id);
  return removeMutable_(idCopy);
}

}  // namespace nQxControllerSysApiExpert_16_2
