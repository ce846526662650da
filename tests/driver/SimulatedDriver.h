// Test support: a fixture that starts every test from the simulated driver's
// defaults, with no configuration and instant firmware writes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulations/qxcntdrv/qxsim_control.h"

namespace qxtest {

std::vector<qxsim_call> SimulatorCallLog();
std::vector<qxsim_call> SimulatorCallsTo(const std::string& function);

// A fresh folder, removed with its contents at the end of the scope.
class TemporaryFolder {
 public:
  TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder();
  const std::string& path() const { return path_; }
  std::string Write(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

class SimulatedDriverTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Points the simulator at a configuration and reloads it, as a new process would.
  std::int32_t LoadConfiguration(const std::string& path);
};

}  // namespace qxtest
