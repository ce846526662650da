/*
 * Loads the library, finds its entry point, creates an object through it and asks that object for
 * the expert, which is then initialised. Each step needs the one before, and a failed step throws.
 */
#include "tools/qxhost/PluginSession.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "hostapi/QxEntryPoint.h"
#include "tools/qxhost/HostFailure.h"

namespace qxhost {

void PluginSession::DlClose::operator()(void* handle) const noexcept { dlclose(handle); }

// RTLD_NOW makes unresolved symbols fail here, not in the middle of a later call.
PluginSession::PluginSession(const std::string& path) : library_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (!library_) {
    // Read once and kept, because dlerror clears its message when called.
    const char* why = dlerror();
    throw HostFailure(E_FAIL, "loading " + path + ": " + (why != nullptr ? why : "unknown loader error"));
  }
  void* entry = dlsym(library_.get(), hostapi::kEntryPointName);
  if (entry == nullptr) {
    const char* why = dlerror();
    throw HostFailure(E_FAIL, std::string("finding ") + hostapi::kEntryPointName + ": " +
                                  (why != nullptr ? why : "symbol is null"));
  }
  ComPtr<IUnknown> object;
  Check(reinterpret_cast<hostapi::CreateExpertFn>(entry)(object.put()), hostapi::kEntryPointName);
  if (!object) throw HostFailure(E_POINTER, std::string(hostapi::kEntryPointName) + " returned no object");
  Check(object->QueryInterface(IID_ItqSysExpert, expert_.put_void()), "QueryInterface(ItqSysExpert)");
  Check(expert_->Initialize(), "Initialize");
  initialized_ = true;
}

PluginSession::~PluginSession() {
  if (initialized_) (void)expert_->Uninitialize();
  expert_.reset();
}

std::string DefaultPluginPath() {
  char self[PATH_MAX];
  // readlink adds no terminating null, so the string is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "../lib/libqxcntsae.so.1";
  std::string dir(self, static_cast<std::size_t>(length));
  // Keeps the slash: "/opt/bin/qxhost" becomes "/opt/bin/", to which "../lib/" is added.
  dir.erase(dir.find_last_of('/') + 1);
  return dir + "../lib/" + hostapi::kPluginFileName;
}

}  // namespace qxhost
