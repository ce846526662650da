// Test support: a fixture that starts every test from the simulated driver's
// defaults, with no configuration and instant firmware writes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulations/qxcntdrv/qxsim_control.h"
#include "tests/support/TempDir.h"

namespace qxtest {

std::vector<qxsim_call> SimulatorCallLog();
std::vector<qxsim_call> SimulatorCallsTo(const std::string& function);

class SimulatedDriverTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Points the simulator at a configuration and reloads it, as a new process would.
  std::int32_t LoadConfiguration(const std::string& path);
};

}  // namespace qxtest
