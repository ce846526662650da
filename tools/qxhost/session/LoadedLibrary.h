// A library qxhost opened with dlopen, closed when its holder goes.
#pragma once

#include <dlfcn.h>

#include <memory>
#include <string>

namespace qxhost {

struct DlClose {
  void operator()(void* handle) const noexcept { ::dlclose(handle); }
};
using LoadedLibrary = std::unique_ptr<void, DlClose>;

// dlerror() right after the failing call, before any other dl* call replaces it.
inline std::string LoaderError() {
  const char* why = ::dlerror();
  return why != nullptr ? why : "unknown loader error";
}

}  // namespace qxhost
