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
  QxhostProcess() = default;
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

  static std::string Quote(const std::string& arg);

  std::string Path(const std::string& name) const { return dir_.Path(name); }

 private:
  qxtest::TempDir dir_{"qxhost-test"};
  std::string config_;
  std::string env_;
  std::string loaderPath_ = QXHOST_SIMULATOR_DIR;
};

}  // namespace qxhosttest
