// Runs the real qxhost executable with the simulated controller on its loader path,
// capturing standard output, standard error and the exit status.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/TempDir.h"

namespace qxhosttest {

struct ProcessResult {
  int exitCode = -1;
  std::string out;
  std::string err;

  // Standard output as one JSON document; a test failure (and null) when it is not.
  nlohmann::json Json() const;
};

class QxhostProcess {
 public:
  // Each run keeps its records under this object's folder and sees no system bus.
  QxhostProcess();
  QxhostProcess(const QxhostProcess&) = delete;
  QxhostProcess& operator=(const QxhostProcess&) = delete;

  // Simulator configuration (INI text) for the following runs; empty: defaults.
  void Configure(const std::string& ini);
  // qxhost --plugin <the built plug-in> args...
  ProcessResult Run(const std::vector<std::string>& args) const;
  // qxhost args... exactly as given.
  ProcessResult RunRaw(const std::vector<std::string>& args) const;
  // Another program (qxfw, say) in the same environment.
  ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args) const;
  // An environment variable for the following runs.
  void SetEnv(const std::string& name, const std::string& value) { env_ += " " + name + "=" + Quote(value); }
  // The default loader path without the plug-in's folder: only the simulator.
  void SetLoaderPath(const std::string& path) { loaderPath_ = path; }
  // Where the following runs' standard output goes (/dev/full, say) instead of
  // being captured; empty: captured again.
  void SetStandardOutput(const std::string& path) { stdoutPath_ = path; }

  static std::string Quote(const std::string& arg);

  std::string Path(const std::string& name) const { return dir_.Path(name); }
  // Where the runs keep the update lock, the pending reboot and the history
  // (QXHOST_ROOT): never the machine's own /run and /var/lib.
  std::string StateRoot() const { return Path("state"); }
  // A system bus address nobody listens on, so no run asks the machine's logind.
  std::string NoBus() const { return "unix:path=" + Path("no-bus"); }
  // qxfw packs fw.bin in this object's folder: one image for the simulated controller
  // (model QX C-7200), a version newer than its default 21.8.0f158. Its path; "" when qxfw failed.
  std::string PackFirmwareFile() const;
  // What a reboot does to the tool's records: /run is emptied.
  void Reboot() const;

  // qxhost, the plug-in and the stand-ins copied into a folder that any user can
  // reach (the build tree may sit below a folder only its owner may enter), and
  // this object's folder opened to them: what a second user runs.
  struct ToolsCopy {
    std::string qxhost;
    std::string plugin;
    std::string loaderPath;
  };
  ToolsCopy ToolsForAnotherUser() const;

 private:
  qxtest::TempDir dir_{"qxhost-test"};
  std::string config_;
  std::string env_;
  std::string loaderPath_ = QXHOST_SIMULATOR_DIR;
  std::string stdoutPath_;
};

}  // namespace qxhosttest
