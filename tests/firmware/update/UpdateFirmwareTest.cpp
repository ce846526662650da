// UpdateFirmware on a machine without the marker file, run as root: its state
// and token checks, the effect of a refused image, the skip of an installed
// version, and what the update thread hands to the driver and reports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/driver/SimulatedDriver.h"
#include "tests/firmware/update/UpdateTestSupport.h"

namespace {

using devicetest::Capture;
using devicetest::Raised;
using updatetest::FakeFirmwareImage;

// These texts are compared whole with the reported status text, so any change of wording or
// spacing in the plug-in fails the outcome test below.
constexpr const char* kInvalidFile =
    "The system failed to update the firmware because the firmware file is invalid. Obtain the latest version of the "
    "firmware file and update again. If this error persists, contact QX support.";
constexpr const char* kNoPrivileges =
    "The system failed to update the firmware due to insufficient privileges. You must have administrator "
    "privileges to perform this operation.";
// The fallback for a driver status without a message of its own, such as -26937.
constexpr const char* kFailed = "The firmware failed to update.";
constexpr const char* kUnexpected =
    "The firmware unexpectedly failed to update. The system may fail to reboot if the update is not successfully "
    "applied. Please re-attempt the update until it applies successfully. If this error persists, contact QX "
    "support.";
constexpr const char* kVersionMismatch =
    "The system failed to update the firmware due to mismatched software version. Please install the latest QX "
    "software for this device and retry the firmware update. If this error persists, contact QX support.";
// Accompanies state 4, the only outcome here that counts as applied.
constexpr const char* kReboot =
    "Reboot the controller to update the firmware. You may be prompted to update additional controller components. "
    "Follow the on-screen instructions to complete all updates.";

class UpdateFirmwareTest : public updatetest::UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "these cases need an effective user id of 0";
    if (access("/etc/qxonic/share/config.cdf", F_OK) == 0) GTEST_SKIP() << "this machine has the marker file";
  }

  // Begin and update with the same image; returns what UpdateFirmware raised.
  Raised BeginAndUpdate(hostkit::Item& item, FakeFirmwareImage& image, bool force, bool& skipped) {
    // Begin stays outside Capture, so an exception from it cannot be mistaken for UpdateFirmware's
    // outcome.
    const std::string token = Begin(item, image);
    return Capture([&] { item.UpdateFirmware(token, force, "ignored", image.unknown(), skipped); });
  }
};

// The state is checked before the token: an empty token on an idle item gives QX_E_FW_WRONG_STATE,
// not E_INVALIDARG.
TEST_F(UpdateFirmwareTest, RefusesWithoutABegunUpdate) {
  hostkit::Item& item = PublishedItem();
  const ComPtr<FakeFirmwareImage> image = FakeFirmwareImage::Create(updatetest::ControllerImage());
  // Starts as true to show that the flag is cleared even when the call raises.
  bool skipped = true;
  const Raised raised = Capture([&] { item.UpdateFirmware("", false, "", image->unknown(), skipped); });
  EXPECT_EQ(raised.code, QX_E_FW_WRONG_STATE);
  EXPECT_NE(raised.payload.find("\"file\":\"source/cControllerDevice\""), std::string::npos) << raised.payload;
  EXPECT_FALSE(skipped);
  EXPECT_EQ(updatetest::StatusOf(item).state, 2);
}

// The abandoned begin must not block the item: a new begin is taken.
TEST_F(UpdateFirmwareTest, AWrongTokenClearsTheRightOneToo) {
  hostkit::Item& item = PublishedItem();
  const ComPtr<FakeFirmwareImage> image = FakeFirmwareImage::Create(updatetest::ControllerImage());
  const std::string token = Begin(item, *image.get());
  bool skipped = false;
  // The order matters: the wrong token goes first and uses up the begun update, so the right one
  // is then refused with the same E_INVALIDARG. The state stays at -1 throughout.
  for (const std::string& presented : {std::string("{not the token}"), token}) {
    SCOPED_TRACE(presented);
    const Raised raised = Capture([&] { item.UpdateFirmware(presented, false, "", image->unknown(), skipped); });
    EXPECT_EQ(raised.code, E_INVALIDARG);
    EXPECT_EQ(updatetest::StatusOf(item).state, -1);
  }
  EXPECT_EQ(qxsim_callCount("QXCNTDRV_updateFirmware2"), 0u);
  // State -1 alone does not block a begin; a token still held would, with E_FAIL.
  EXPECT_EQ(item.BeginFirmwareUpdate(false, 2, "", 0, nullptr).size(), 38u) << "the token was given back";
}

TEST_F(UpdateFirmwareTest, ARefusedImageFailsTheUpdateAndGivesTheTokenBack) {
  struct Case {
    const char* name;
    void (*change)(fwtest::FwImageFields&);
    HRESULT expected;
  };
  const Case cases[] = {
      {"another model", [](fwtest::FwImageFields& f) { f.supportedModelList = "QX C-7300"; }, QX_E_FW_WRONG_ITEM},
      {"format 2", [](fwtest::FwImageFields& f) { f.fileFormat = "2"; }, QX_E_FW_BAD_IMAGE},
      {"format 5", [](fwtest::FwImageFields& f) { f.fileFormat = "5"; }, QX_E_FW_NEWER_VERSION},
      {"older version", [](fwtest::FwImageFields& f) { f.packageVersion = "21.7.0f200"; }, QX_E_FW_OLDER_VERSION},
      {"bad version", [](fwtest::FwImageFields& f) { f.packageVersion = "021.8.0f1"; }, QX_E_FW_BAD_VERSION},
      {"two sections", [](fwtest::FwImageFields& f) { f.sections.push_back(f.sections.front()); }, QX_E_FW_BAD_IMAGE},
      // Files the controller cannot use, refused before the thread would write them.
      {"version not UTF-8", [](fwtest::FwImageFields& f) { f.packageVersion = "21.8.0f160\xFF"; }, QX_E_FW_BAD_IMAGE},
      {"ByteCount 0", [](fwtest::FwImageFields& f) { f.sections.front().byteCount = "0"; }, QX_E_FW_BAD_IMAGE},
      {"ByteCount -0", [](fwtest::FwImageFields& f) { f.sections.front().byteCount = "-0"; }, QX_E_FW_BAD_IMAGE},
      {"ByteCount on the next line", [](fwtest::FwImageFields& f) { f.sections.front().byteCount = "\r\n3"; },
       QX_E_FW_BAD_IMAGE},
      {"ByteCount past the image", [](fwtest::FwImageFields& f) { f.sections.front().byteCount = "-3"; },
       QX_E_FW_BAD_IMAGE},
  };
  hostkit::Item& item = PublishedItem();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fwtest::FwImageFields fields = updatetest::ControllerImageFields();
    c.change(fields);
    const ComPtr<FakeFirmwareImage> image = FakeFirmwareImage::Create(updatetest::ControllerImage(fields));
    bool skipped = true;
    const Raised raised = BeginAndUpdate(item, *image.get(), false, skipped);
    EXPECT_EQ(raised.code, c.expected);
    EXPECT_FALSE(skipped);
    EXPECT_EQ(updatetest::StatusOf(item).state, 5);
    EXPECT_EQ(image->references(), 1u);
  }
  EXPECT_EQ(qxsim_callCount("QXCNTDRV_updateFirmware2"), 0u);
  EXPECT_EQ(qxsim_callCount("QXCNTDRV_setAttributeUTF8"), 0u) << "the installed version stays as it was";
  EXPECT_NO_THROW(item.UpdateProperties());
}

TEST_F(UpdateFirmwareTest, AnImageBeforeTheFirstRefreshFailsWithTheBagsAnswer) {
  // CreateItem is used in place of PublishedItem because the item must not have been refreshed
  // yet.
  hostkit::Item& item = CreateItem();
  const ComPtr<FakeFirmwareImage> image = FakeFirmwareImage::Create(updatetest::ControllerImage());
  bool skipped = false;
  const Raised raised = BeginAndUpdate(item, *image.get(), false, skipped);
  EXPECT_EQ(raised.kind, Raised::Kind::HResult);
  // Failing HRESULTs are negative, so this accepts any failure without fixing which one.
  EXPECT_LT(raised.code, 0);
  EXPECT_EQ(updatetest::StatusOf(item).state, 5);
}

TEST_F(UpdateFirmwareTest, TheInstalledVersionIsSkippedUnlessForced) {
  fwtest::FwImageFields fields = updatetest::ControllerImageFields();
  // Equal to the installed version, the one case where the force flag decides between skipping and
  // updating.
  fields.packageVersion = updatetest::kInstalledVersion;
  const ComPtr<FakeFirmwareImage> image = FakeFirmwareImage::Create(updatetest::ControllerImage(fields));
  hostkit::Item& item = PublishedItem();

  bool skipped = false;
  EXPECT_EQ(BeginAndUpdate(item, *image.get(), false, skipped).kind, Raised::Kind::None);
  EXPECT_TRUE(skipped);
  // A skip is no error and goes back to the idle state 2, not to -1 or a final state.
  EXPECT_EQ(updatetest::StatusOf(item).state, 2);
  EXPECT_EQ(qxsim_callCount("QXCNTDRV_updateFirmware2"), 0u);

  // The flag is still true from the skipped pass, so the check after this call proves that a
  // forced update clears it.
  EXPECT_EQ(BeginAndUpdate(item, *image.get(), true, skipped).kind, Raised::Kind::None) << "the token was given back";
  EXPECT_FALSE(skipped);
  EXPECT_EQ(updatetest::AwaitFinalState(item).state, 4);
  EXPECT_EQ(qxsim_callCount("QXCNTDRV_updateFirmware2"), 1u);
}

TEST_F(UpdateFirmwareTest, TheDriverGetsTheFirstPayloadByteTheByteCountAndTheForceFlag) {
  const ComPtr<FakeFirmwareImage> image = FakeFirmwareImage::Create(updatetest::ControllerImage());
  for (bool force : {false, true}) {
    SCOPED_TRACE(force);
    hostkit::Item& item = PublishedItem();
    bool skipped = true;
    ASSERT_EQ(BeginAndUpdate(item, *image.get(), force, skipped).kind, Raised::Kind::None);
    EXPECT_EQ(updatetest::AwaitFinalState(item).state, 4);
    // The simulator's record also holds the calls of the earlier pass, so the newest entry is the
    // one to examine.
    const std::vector<qxsim_call> calls = qxtest::SimulatorCallsTo("QXCNTDRV_updateFirmware2");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().size, std::strlen(updatetest::kPayload));
    EXPECT_EQ(calls.back().value, force ? 1u : 0u);
    // Zero-filled, so a payload shorter than the buffer stays terminated for the string
    // comparison.
    char payload[64] = {};
    EXPECT_EQ(qxsim_lastPayload(payload, sizeof payload), std::strlen(updatetest::kPayload));
    EXPECT_STREQ(payload, updatetest::kPayload);
    // Dropping the handle waits for the update thread, so its image reference is gone before the
    // count is checked after the loop.
    handle_.reset();
  }
  EXPECT_EQ(image->references(), 1u) << "the update thread gave its reference back";
}

// After a successful update the thread also writes the version attribute, and that result counts
// too. With an update result of 0, a write result of -26934 is tolerated and ends in state 4,
// while -26938 ends in state 5 with kInvalidFile. The same -26934 from the update itself is a
// failure with kVersionMismatch.
TEST_F(UpdateFirmwareTest, EachDriverOutcomeGivesItsStateAndMessage) {
  struct Case {
    const char* name;
    std::int32_t updateResult;
    std::int32_t versionWriteResult;  // 0: the write goes through
    std::int32_t state;
    const char* text;
  };
  const Case cases[] = {
      {"applied", 0, 0, 4, kReboot},
      {"invalid file", -26938, 0, 5, kInvalidFile},
      {"no privileges", -26936, 0, 5, kNoPrivileges},
      {"version mismatch", -26934, 0, 5, kVersionMismatch},
      {"unexpected", -26940, 0, 5, kUnexpected},
      {"other status", -26937, 0, 5, kFailed},
      {"version attribute unsupported", 0, -26934, 4, kReboot},
      {"version attribute refused", 0, -26938, 5, kInvalidFile},
  };
  const ComPtr<FakeFirmwareImage> image = FakeFirmwareImage::Create(updatetest::ControllerImage());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous row's outcome and fault; the handle was dropped at the end of that row,
    // so no item is in use across the reset.
    ASSERT_EQ(qxsim_reset(), 0);
    qxsim_setFirmwareUpdate(0, c.updateResult);
    hostkit::Item& item = PublishedItem();
    if (c.versionWriteResult != 0) {
      // Set only after the item is published, so the fault cannot disturb publishing.
      ASSERT_EQ(qxsim_setFunctionFault("QXCNTDRV_setAttributeUTF8", c.versionWriteResult, 0), 0);
    }
    bool skipped = true;
    // Driver failures do not surface here: UpdateFirmware returns without raising, and the outcome
    // arrives through the status.
    ASSERT_EQ(BeginAndUpdate(item, *image.get(), false, skipped).kind, Raised::Kind::None);
    const updatetest::UpdateStatus status = updatetest::AwaitFinalState(item);
    EXPECT_EQ(status.state, c.state);
    EXPECT_EQ(status.progress, 0xFFFFFFFFu);
    EXPECT_EQ(status.text, c.text);
    updatetest::BeginAfterUpdate(item);  // the token was given back
    handle_.reset();
  }
}

TEST_F(UpdateFirmwareTest, AnAppliedUpdateRecordsTheNewVersion) {
  const ComPtr<FakeFirmwareImage> image = FakeFirmwareImage::Create(updatetest::ControllerImage());
  hostkit::Item& item = PublishedItem();
  bool skipped = true;
  ASSERT_EQ(BeginAndUpdate(item, *image.get(), false, skipped).kind, Raised::Kind::None);
  ASSERT_EQ(updatetest::AwaitFinalState(item).state, 4);
  char version[32] = {};
  // Read from the simulator and not through the item, so it shows what the driver was actually
  // given.
  qxsim_getText(0x10000400, version, sizeof version);
  EXPECT_STREQ(version, updatetest::kNewerVersion);
}

TEST_F(UpdateFirmwareTest, AByteCountBeyondTheImageNeverReachesTheDriver) {
  fwtest::FwImageFields fields = updatetest::ControllerImageFields();
  // The largest 32-bit value. Added to an offset in 32 bits it would wrap, for example 100 +
  // 4294967295 = 99, and a plain end-against-size comparison would then pass.
  fields.sections.front().byteCount = "4294967295";
  const ComPtr<FakeFirmwareImage> image = FakeFirmwareImage::Create(updatetest::ControllerImage(fields));
  hostkit::Item& item = PublishedItem();
  bool skipped = true;
  // The refusal is raised by the call itself, before any driver call, so the state can be read
  // without waiting.
  EXPECT_EQ(BeginAndUpdate(item, *image.get(), false, skipped).code, QX_E_FW_BAD_IMAGE);
  EXPECT_EQ(updatetest::StatusOf(item).state, 5);
  EXPECT_EQ(qxsim_callCount("QXCNTDRV_updateFirmware2"), 0u);
}

// Presenting the token again during the update fails on the state, yet still clears the token; the
// begin that follows makes this visible.
TEST_F(UpdateFirmwareTest, ARunningUpdateRefusesTheSameTokenAndTakesIt) {
  const ComPtr<FakeFirmwareImage> image = FakeFirmwareImage::Create(updatetest::ControllerImage());
  hostkit::Item& item = PublishedItem();
  qxsim_holdFirmwareUpdates(1);
  const std::string token = Begin(item, *image.get());
  bool skipped = true;
  item.UpdateFirmware(token, false, "", image->unknown(), skipped);
  // Makes sure the update is inside the driver, so the calls below meet state -2 and cannot race
  // with its end.
  qxsim_waitForHeldUpdates(1);
  EXPECT_EQ(updatetest::StatusOf(item).state, -2);
  const Raised again = Capture([&] { item.UpdateFirmware(token, false, "", image->unknown(), skipped); });
  EXPECT_EQ(again.code, QX_E_FW_WRONG_STATE);
  // The token is gone although the update still runs: a begin now meets the state.
  const Raised begin = Capture([&] { item.BeginFirmwareUpdate(false, 2, "", 0, nullptr); });
  EXPECT_EQ(begin.code, QX_E_FW_WRONG_STATE);
  // With the token still held, the begin would have stopped at 731 with E_FAIL, as a second begin
  // does. Reaching 751 shows that the token check passed and the state refused it.
  EXPECT_NE(begin.payload.find("\"line\":751,"), std::string::npos) << begin.payload;
  // Must come before the wait below, since a held update never reaches a final state.
  qxsim_holdFirmwareUpdates(0);
  EXPECT_EQ(updatetest::AwaitFinalState(item).state, 4);
}

}  // namespace
