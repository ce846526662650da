/*
 * Runs the bare binding against the simulated driver. The status record given to the constructor
 * decides whether anything is bound, and afterwards each call hands its arguments to the driver
 * and returns the driver's status as a plain number. Failures are therefore checked as return
 * values here, with no exceptions involved.
 */
#include "includes/cCntDrvDynLib.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/driver/SimulatedDriver.h"

namespace {

using nQxControllerSysApiExpert_16_2::nQxCntDrvWrapper::cCntDrvDynLib;

class DynLibTest : public qxtest::SimulatedDriverTest {};

TEST_F(DynLibTest, ErrorOnEntryLeavesTheObjectEmptyAndTheStatusAlone) {
  // A record that already carries an error must stop the binding from loading, and must keep its
  // first error.
  StatusRecord status(-52003);
  cCntDrvDynLib library(status);
  EXPECT_FALSE(library.isLoaded());
  EXPECT_EQ(status.code, -52003);
  EXPECT_EQ(status.text, nullptr);
}

TEST_F(DynLibTest, BindsEveryFunctionAndForwardsUnchanged) {
  StatusRecord status;
  cCntDrvDynLib library(status);
  ASSERT_EQ(status.code, 0);
  ASSERT_TRUE(library.isLoaded());

  std::uint64_t controller = 0;
  ASSERT_EQ(library.openController(&controller), 0);
  EXPECT_NE(controller, 0u);
  std::uint64_t size = 0;
  // A null buffer with size 0 asks for the required size. The driver answers -26930 and writes the
  // length with the terminator: 9 characters plus 1 gives 10.
  EXPECT_EQ(library.getAttributeUTF8(controller, 0x10000100, nullptr, &size), -26930);
  EXPECT_EQ(size, std::string("QX C-7200").size() + 1);
  EXPECT_EQ(library.closeController(controller), 0);

  std::uint64_t watchdog = 0;
  ASSERT_EQ(library.openWatchdog(&watchdog), 0);
  std::uint32_t notification = 1;
  EXPECT_EQ(library.startWatchdogTimer(watchdog), 0);
  EXPECT_EQ(library.petWatchdog(watchdog), 0);
  EXPECT_EQ(library.waitForWatchdogNotification(watchdog, &notification), 0);
  EXPECT_EQ(library.cancelWaitForWatchdogNotification(watchdog), 0);
  EXPECT_EQ(library.stopWatchdogTimer(watchdog), 0);
  EXPECT_EQ(library.closeWatchdog(watchdog), 0);
  EXPECT_EQ(library.petWatchdog(watchdog), -26937);  // closed handles are refused
}

TEST_F(DynLibTest, DriverStatusComesBackAsIs) {
  StatusRecord status;
  cCntDrvDynLib library(status);
  qxsim_setFunctionFault("QXCNTDRV_performSelfTest", -26940, 0);
  // Handle 0 was never opened, yet the call reaches the driver, as the logged argument 5 shows.
  EXPECT_EQ(library.performSelfTest(0, 5), -26940);  // no handle check in the binding
  EXPECT_EQ(qxtest::SimulatorCallsTo("QXCNTDRV_performSelfTest").back().value, 5u);
}

}  // namespace
