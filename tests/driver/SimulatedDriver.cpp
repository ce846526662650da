/*
 * Copies the simulator's call log into vectors for the tests, and surrounds each test with a reset
 * under a cleared environment, so that a configuration or state file chosen by one test does not
 * carry over to the next.
 */
#include "tests/driver/SimulatedDriver.h"

#include <cstdlib>

namespace qxtest {

std::vector<qxsim_call> SimulatorCallLog() {
  std::vector<qxsim_call> calls(qxsim_callLogSize());
  for (std::size_t i = 0; i < calls.size(); ++i) qxsim_callLogEntry(i, &calls[i]);
  return calls;
}

std::vector<qxsim_call> SimulatorCallsTo(const std::string& function) {
  std::vector<qxsim_call> matching;
  for (const qxsim_call& call : SimulatorCallLog()) {
    if (function == call.function) matching.push_back(call);
  }
  return matching;
}

void SimulatedDriverTest::SetUp() {
  // Both variables go before the reset, because the reset is what reads them.
  unsetenv("QXSIM_CONFIG");
  unsetenv("QXSIM_STATE");
  ASSERT_EQ(qxsim_reset(), 0);
  qxsim_setFirmwareUpdate(0, 0);
}

void SimulatedDriverTest::TearDown() {
  unsetenv("QXSIM_CONFIG");
  unsetenv("QXSIM_STATE");
  qxsim_reset();
}

std::int32_t SimulatedDriverTest::LoadConfiguration(const std::string& path) {
  setenv("QXSIM_CONFIG", path.c_str(), 1);
  return qxsim_reset();
}

}  // namespace qxtest
