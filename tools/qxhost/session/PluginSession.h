// One loaded plug-in with an initialised expert and the interfaces the commands use.
// Teardown runs in reverse: Uninitialize, release every interface, then unload.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "hostapi/ItqSysExpert.h"
#include "hostapi/ItqSysExpertDiagnostic.h"
#include "hostapi/ItqSysExpertFirmware.h"
#include "hostapi/ItqSysExpertPlugPlay.h"
#include "hostapi/ItqSysPlugPlayNotify.h"
#include "includes/hostkit/ComPtr.h"
#include "tools/qxhost/session/LoadedLibrary.h"

namespace qxhost {

class PluginSession {
 public:
  // Raises HostFailure (kind kLoadFailed) when the library, its entry point, the
  // expert or its initialisation fails. Notifications are printed on `events`.
  PluginSession(const std::string& path, std::ostream& events);
  ~PluginSession();

  PluginSession(const PluginSession&) = delete;
  PluginSession& operator=(const PluginSession&) = delete;

  const std::string& Path() const { return path_; }
  ItqSysExpert* Expert() const { return expert_.get(); }
  // These raise HostFailure(E_NOINTERFACE) when the plug-in lacks the interface.
  ItqSysExpertDiagnostic* Diagnostic() const;
  ItqSysExpertFirmware2* Firmware() const;
  bool HasFirmware() const { return static_cast<bool>(firmware_); }

 private:
  std::string path_;
  // Declared first so it is destroyed last, after every reference into the library.
  LoadedLibrary library_;
  ComPtr<ItqSysPlugPlayNotify> sink_;
  ComPtr<ItqSysExpert> expert_;
  ComPtr<ItqSysExpertDiagnostic> diagnostic_;
  ComPtr<ItqSysExpertFirmware2> firmware_;
  ComPtr<ItqSysExpertPlugPlay> plugPlay_;
  bool initialized_ = false;
};

// libqxcntsae.so.1 in the installed library folder beside the running executable's
// folder when it is there (as installed), else in ../lib/ (as built).
std::string DefaultPluginPath();

}  // namespace qxhost
