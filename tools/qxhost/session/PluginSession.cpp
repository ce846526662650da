#include "tools/qxhost/session/PluginSession.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "hostapi/QxEntryPoint.h"
#include "includes/hostkit/CQXComObject.h"
#include "tools/qxhost/output/HostFailure.h"
#include "tools/qxhost/session/NotificationSink.h"

namespace qxhost {

namespace {

constexpr const char kCannotLoad[] =
    "The plug-in library cannot be loaded; check the path given with --plugin and that the libraries it needs are "
    "on the loader's path.";
constexpr const char kNotAPlugin[] =
    "The library is not a controller plug-in (it lacks the entry point or the expert interface); check --plugin.";
constexpr const char kCannotStart[] =
    "The plug-in was loaded but could not create or initialise its expert; check the plug-in's installation.";

void Started(HRESULT hr, const std::string& step) {
  if (FAILED(hr)) throw HostFailure(hr, qxtools::ExitCode::kLoadFailed, step, kCannotStart);
}

}  // namespace

PluginSession::PluginSession(const std::string& path, std::ostream& events)
    : path_(path), library_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (!library_)
    throw HostFailure(E_FAIL, qxtools::ExitCode::kLoadFailed, "dlopen " + path + ": " + LoaderError(), kCannotLoad);
  dlerror();
  void* entry = dlsym(library_.get(), hostapi::kEntryPointName);
  if (entry == nullptr) {
    throw HostFailure(E_FAIL, qxtools::ExitCode::kLoadFailed,
                      std::string("dlsym ") + hostapi::kEntryPointName + ": " + LoaderError(), kNotAPlugin);
  }
  ComPtr<IUnknown> object;
  Started(reinterpret_cast<hostapi::CreateExpertFn>(entry)(object.put()), hostapi::kEntryPointName);
  if (!object)
    throw HostFailure(E_POINTER, qxtools::ExitCode::kLoadFailed,
                      std::string(hostapi::kEntryPointName) + " gave no object", kCannotStart);
  const HRESULT hr = object.As(expert_);
  if (FAILED(hr)) throw HostFailure(hr, qxtools::ExitCode::kLoadFailed, "QueryInterface(ItqSysExpert)", kNotAPlugin);
  // The optional interfaces: a command that needs a missing one says so when it runs.
  (void)object.As(diagnostic_);
  (void)object.As(firmware_);
  (void)object.As(plugPlay_);

  // The sink needs no expert; registering it first leaves Initialize as the last
  // step that can fail, so a half-built session never needs an Uninitialize.
  if (plugPlay_) {
    CQXComObject<NotificationSink>* sink = nullptr;
    Started(CQXComObject<NotificationSink>::CreateInstance(&sink, events), "creating the notification sink");
    sink_ = ComPtr<ItqSysPlugPlayNotify>::Share(sink);
    Started(plugPlay_->SetNotificationSink(sink_.get()), "SetNotificationSink");
  }
  Started(expert_->Initialize(), "Initialize");
  initialized_ = true;
}

PluginSession::~PluginSession() {
  // Uninitialize also drops the sink; the holders then release in reverse order
  // and library_ unloads last.
  if (initialized_) (void)expert_->Uninitialize();
}

ItqSysExpertDiagnostic* PluginSession::Diagnostic() const {
  if (!diagnostic_)
    throw HostFailure(E_NOINTERFACE, qxtools::ExitCode::kRefused, "QueryInterface(ItqSysExpertDiagnostic)");
  return diagnostic_.get();
}

ItqSysExpertFirmware2* PluginSession::Firmware() const {
  if (!firmware_)
    throw HostFailure(E_NOINTERFACE, qxtools::ExitCode::kRefused, "QueryInterface(ItqSysExpertFirmware2)");
  return firmware_.get();
}

// The installed library folder relative to the installed bin folder (set by the
// build from the install layout); the build tree keeps ../lib.
#ifndef QXHOST_DEFAULT_PLUGIN_RELATIVE
#define QXHOST_DEFAULT_PLUGIN_RELATIVE "../lib"
#endif

std::string DefaultPluginPath() {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return std::string("../lib/") + hostapi::kPluginFileName;
  std::string dir(self, static_cast<std::size_t>(length));
  dir.erase(dir.find_last_of('/') + 1);
  const std::string installed = dir + QXHOST_DEFAULT_PLUGIN_RELATIVE "/" + hostapi::kPluginFileName;
  if (access(installed.c_str(), F_OK) == 0) return installed;
  return dir + "../lib/" + hostapi::kPluginFileName;
}

}  // namespace qxhost
