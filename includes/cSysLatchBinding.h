// The software-action service's two functions, looked up by their exported names in
// the library the plug-in is linked with. A name the service does not export is
// reported, never called: a lazy binding would kill the host at its first update.
#pragma once

#include <cstdint>

#include "includes/syslatch/SysLatchApi.h"

namespace nQxControllerSysApiExpert_16_2 {

class cSysLatchBinding {
 public:
  // Looks both functions up in `library` (a dlopen handle; null binds nothing).
  explicit cSysLatchBinding(void* library) noexcept;

  // The service this process's loader linked the plug-in with, bound once.
  static const cSysLatchBinding& Linked() noexcept;

  // Null when both functions are bound, else the name of the first one missing.
  const char* Missing() const noexcept;

  // Only while Missing() is null.
  std::int32_t Obtain(const qx::util::String& id, const qx::util::String& scope, qx::util::WString& answer) const;
  std::int32_t Remove(const qx::util::String& id) const;

 private:
  syslatch::ObtainConstFn obtainConst_ = nullptr;
  syslatch::ObtainMutableFn obtainMutable_ = nullptr;
  syslatch::RemoveConstFn removeConst_ = nullptr;
  syslatch::RemoveMutableFn removeMutable_ = nullptr;
};

}  // namespace nQxControllerSysApiExpert_16_2
