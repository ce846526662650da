// Discovery and creation of the controller item over the simulated driver.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "source/cControllerDeviceFactory.h"
#include "tests/driver/SimulatedDriver.h"
#include "tests/expert/device/DeviceTestSupport.h"

namespace {

using devicetest::Capture;
using devicetest::Raised;
using nQxControllerSysApiExpert_16_2::cControllerDeviceFactory;

// The one name discovery must return. The creation tests that do not care about the name pass it
// as well.
const std::vector<std::string> kItemNames = {"275aa763-ed7c-4e55-8df9-89dab3868dd6"};

class ControllerDeviceFactoryTest : public qxtest::SimulatedDriverTest {
 protected:
  cControllerDeviceFactory factory_;
};

TEST_F(ControllerDeviceFactoryTest, DiscoveryNamesTheItemAndClosesTheControllerAgain) {
  // Discovery has to open the controller to know that it exists. The counts below require one open
  // matched by one close, so no connection is left behind.
  EXPECT_EQ(factory_.DiscoverItemNames(), kItemNames);
  EXPECT_EQ(qxsim_callCount("QXCNTDRV_openController"), 1u);
  EXPECT_EQ(qxsim_callCount("QXCNTDRV_closeController"), 1u);
  EXPECT_EQ(qxsim_openControllerCount(), 0u);
}

TEST_F(ControllerDeviceFactoryTest, DiscoverySwallowsAControllerThatDoesNotOpen) {
  // Discovery treats a failing open as no controller present and returns an empty list, whereas
  // creation lets the same failure reach the caller.
  ASSERT_EQ(qxsim_setFunctionFault("QXCNTDRV_openController", -26937, 0), 0);
  EXPECT_TRUE(factory_.DiscoverItemNames().empty());
  EXPECT_EQ(qxsim_openControllerCount(), 0u);
}

// Discovery in a process of its own, whose loader searches only `folder`.
std::string DiscoveredCountWithDriversFrom(const std::string& folder) {
  // The loader reads LD_LIBRARY_PATH when a process starts, so changing it in this process would
  // have no effect. The probe's path is a string literal joined in by the macro, and the single
  // quotes keep paths with spaces in one piece.
  const std::string command = "LD_LIBRARY_PATH='" + folder + "' '" QX_DISCOVERY_PROBE "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "cannot start the probe";
  char output[64] = {};
  // The result is built from the number of bytes read, including the newline the probe prints.
  const std::size_t n = std::fread(output, 1, sizeof output - 1, pipe);
  // Waits for the probe and checks its exit status. A mismatch is recorded, but the output is
  // still returned for the caller to compare.
  EXPECT_EQ(pclose(pipe), 0) << "discovery must not fail the process";
  return std::string(output, n);
}

TEST_F(ControllerDeviceFactoryTest, DiscoveryFindsNothingWithoutADriverLibrary) {
  const qxtest::TempDir empty;
  EXPECT_EQ(DiscoveredCountWithDriversFrom(empty.path()), "0\n");
  // The control run: the same command with a driver in its folder prints 1, so the 0 above comes
  // from the missing library and not from a broken probe.
  EXPECT_EQ(DiscoveredCountWithDriversFrom(QX_SIM_LIBRARY_DIR), "1\n") << "the same probe finds a driver";
}

TEST_F(ControllerDeviceFactoryTest, AcceptedControllerKindsCreateAnItemThatKeepsTheControllerOpen) {
  for (std::uint32_t kind : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(qxsim_setU32(0x20000500, kind), 0);
    // The name differs from the discovered one, which shows that the item takes whatever name the
    // caller passes.
    std::vector<hostkit::ItemHandlePtr> items = factory_.CreateItems({"X"});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->GetName(), "X");
    EXPECT_EQ(qxsim_openControllerCount(), 1u);
    items.clear();
    EXPECT_EQ(qxsim_openControllerCount(), 0u) << "the item's connection closes with the item";
  }
}

TEST_F(ControllerDeviceFactoryTest, OtherControllerKindsAreRefusedAndTheConnectionClosed) {
  // The values just below and just above the accepted range 1 to 4, and the largest u32.
  for (std::uint32_t kind : {0u, 5u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(qxsim_setU32(0x20000500, kind), 0);
    const Raised failed = Capture([&] { factory_.CreateItems(kItemNames); });
    EXPECT_EQ(failed.kind, Raised::Kind::Status);
    EXPECT_EQ(failed.code, -26934);
    // The payload carries the constant as an expression and the code carries its value: -26930 - 4
    // = -26934.
    EXPECT_NE(failed.payload.find("\"error_constant\":\"(-26930-4)\""), std::string::npos) << failed.payload;
    EXPECT_NE(failed.payload.find("\"file\":\"source/cControllerDeviceFactory\""), std::string::npos);
    EXPECT_EQ(qxsim_openControllerCount(), 0u);
  }
}

TEST_F(ControllerDeviceFactoryTest, MoreThanOneNameIsRefusedBeforeTheDriverIsTouched) {
  const Raised failed = Capture([&] { factory_.CreateItems({"a", "b"}); });
  EXPECT_EQ(failed.kind, Raised::Kind::Status);
  EXPECT_EQ(failed.code, -26937);
  EXPECT_NE(failed.payload.find("\"error_constant\":\"(-26930-7)\""), std::string::npos) << failed.payload;
  EXPECT_NE(failed.payload.find("\"file\":\"source/cControllerDeviceFactory\""), std::string::npos);
  // An empty log shows that the names are counted before any connection is opened.
  EXPECT_EQ(qxsim_callLogSize(), 0u);
}

TEST_F(ControllerDeviceFactoryTest, NoNamesCreateNothing) {
  EXPECT_TRUE(factory_.CreateItems({}).empty());
  EXPECT_EQ(qxsim_callLogSize(), 0u);
}

TEST_F(ControllerDeviceFactoryTest, DriverFailuresDuringCreationPropagate) {
  struct Case {
    const char* function;
    std::int32_t status;
  };
  // The two rows fail at different depths. The first stops before a connection exists. The second
  // fails after the open, when the controller kind is read, so the count of 0 below proves that
  // the connection is closed on the way out.
  constexpr Case kCases[] = {{"QXCNTDRV_openController", -26937}, {"QXCNTDRV_getAttributeU32", -26931}};
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.function);
    qxsim_clearFaults();
    ASSERT_EQ(qxsim_setFunctionFault(row.function, row.status, 0), 0);
    const Raised failed = Capture([&] { factory_.CreateItems(kItemNames); });
    EXPECT_EQ(failed.kind, Raised::Kind::Status);
    EXPECT_EQ(failed.code, row.status);
    EXPECT_EQ(qxsim_openControllerCount(), 0u);
  }
}

}  // namespace
