// Releasing the last handle of an item while its firmware update runs waits
// for the update thread, which still uses the item and its driver connection.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/driver/SimulatedDriver.h"
#include "tests/firmware/update/UpdateTestSupport.h"

namespace {

using updatetest::FakeFirmwareImage;

class UpdateDuringDestructionTest : public updatetest::UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "beginning without the marker file needs an effective user id of 0";
    if (access("/etc/qxonic/share/config.cdf", F_OK) == 0) GTEST_SKIP() << "this machine has the marker file";
  }
};

// Holds an update inside the simulated driver, drops the item's last handle meanwhile, and checks
// that the connection closes only after the update has finished.
TEST_F(UpdateDuringDestructionTest, ReleasingTheItemWaitsForTheRunningUpdate) {
  const ComPtr<FakeFirmwareImage> image = FakeFirmwareImage::Create(updatetest::ControllerImage());
  hostkit::Item& item = PublishedItem();
  qxsim_holdFirmwareUpdates(1);
  const std::string token = Begin(item, *image.get());
  bool skipped = true;
  item.UpdateFirmware(token, false, "", image->unknown(), skipped);
  // Without this wait the release could begin before the update thread has reached the driver.
  qxsim_waitForHeldUpdates(1);

  std::atomic<bool> released{false};
  // The reset blocks until the update ends. On the test's own thread it would never return,
  // because the hold is lifted further down.
  std::thread releaser([&] {
    handle_.reset();
    released = true;
  });
  // The update is held inside the driver, so the item cannot be gone yet.
  EXPECT_FALSE(released.load());
  EXPECT_EQ(qxsim_openControllerCount(), 1u) << "the connection stays open for the running update";
  qxsim_holdFirmwareUpdates(0);
  releaser.join();

  EXPECT_TRUE(released.load());
  EXPECT_EQ(qxsim_openControllerCount(), 0u);
  // No polling is needed from here on: once the reset has returned, the update thread is finished
  // and has dropped its image reference.
  EXPECT_EQ(qxsim_callCount("QXCNTDRV_updateFirmware2"), 1u);
  EXPECT_EQ(qxsim_callCount("QXCNTDRV_setAttributeUTF8"), 1u) << "the update ran to its end";
  EXPECT_EQ(image->references(), 1u);
}

TEST_F(UpdateDuringDestructionTest, StatusQueriesSeeTheRunningUpdateUntilItEnds) {
  const ComPtr<FakeFirmwareImage> image = FakeFirmwareImage::Create(updatetest::ControllerImage());
  hostkit::Item& item = PublishedItem();
  qxsim_holdFirmwareUpdates(1);
  const std::string token = Begin(item, *image.get());
  bool skipped = true;
  item.UpdateFirmware(token, false, "", image->unknown(), skipped);
  qxsim_waitForHeldUpdates(1);

  // Queries come from a thread that neither began nor runs the update.
  std::thread poller([&] {
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(updatetest::StatusOf(item).state, -2);
  });
  // Joined before the hold is lifted, so all 1000 queries fall within the running update;
  // otherwise a late one could see state 4.
  poller.join();
  qxsim_holdFirmwareUpdates(0);
  EXPECT_EQ(updatetest::AwaitFinalState(item).state, 4);
  EXPECT_EQ(updatetest::BeginAfterUpdate(item).size(), 38u);
}

}  // namespace
