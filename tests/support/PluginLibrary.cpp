#include "tests/support/PluginLibrary.h"

#include <dlfcn.h>

#include <stdexcept>

namespace qxtest {

void DlClose::operator()(void* handle) const noexcept { dlclose(handle); }

PluginLibrary::PluginLibrary(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
  if (!handle_) ADD_FAILURE() << "dlopen " << path << ": " << dlerror();
}

void* PluginLibrary::Find(const char* name) const {
  if (!handle_) return nullptr;
  void* found = dlsym(handle_.get(), name);
  if (found == nullptr) ADD_FAILURE() << "dlsym " << name << ": " << dlerror();
  return found;
}

hostapi::CreateExpertFn KeptEntryPoint(const char* path) {
  // Found once, before any test counts allocations, and never closed: the
  // plug-in's threads and objects may outlive every test.
  static const hostapi::CreateExpertFn entry = [path] {
    PluginLibrary library(path);
    const auto found = library.Symbol<hostapi::CreateExpertFn>(hostapi::kEntryPointName);
    library.Keep();
    return found;
  }();
  if (entry == nullptr) throw std::runtime_error(std::string("cannot load the plug-in ") + path);
  return entry;
}

}  // namespace qxtest
