// One loaded plug-in with an initialised expert, torn down in reverse order:
// Uninitialize, Release, then unload.
#pragma once

#include <memory>
#include <string>

#include "hostapi/ItqSysExpert.h"
#include "includes/hostkit/ComPtr.h"

namespace qxhost {

class PluginSession {
 public:
  // Raises HostFailure when the library, its entry point or the expert cannot be set up.
  explicit PluginSession(const std::string& path);
  ~PluginSession();

  PluginSession(const PluginSession&) = delete;
  PluginSession& operator=(const PluginSession&) = delete;

  ItqSysExpert* Expert() const { return expert_.get(); }

 private:
  struct DlClose {
    void operator()(void* handle) const noexcept;
  };

  // Declared first so it is destroyed last, after every reference into the library.
  std::unique_ptr<void, DlClose> library_;
  ComPtr<ItqSysExpert> expert_;
  bool initialized_ = false;
};

// ../lib/libqxcntsae.so.1 next to the running executable's folder.
std::string DefaultPluginPath();

}  // namespace qxhost
