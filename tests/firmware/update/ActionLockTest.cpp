// The marker file and privilege paths, each in a child process: without the
// marker only root may begin; with it (made to exist in a private mount
// namespace only) every begin takes the system's action lock and every outcome
// of the update gives it back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "qx/util/String.h"
#include "simulations/syslatch/SysLatch.h"
#include "tests/firmware/update/UpdateTestSupport.h"

namespace {

using devicetest::Capture;
using devicetest::Raised;
using updatetest::ActionLockHolder;
using updatetest::FakeFirmwareImage;

std::string Hex(HRESULT hr) {
  char text[16];
  // The cast to unsigned prints a failure, which is negative as an HRESULT, as its eight hex
  // digits.
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(hr));
  return text;
}

// Cuts the number out of the payload text, from behind the key up to the next comma: "line":1064,
// gives 1064. A question mark stands for a payload without the key, for instance when nothing was
// raised.
std::string LineOf(const Raised& raised) {
  const std::string key = "\"line\":";
  const std::size_t at = raised.payload.find(key);
  if (at == std::string::npos) return "?";
  return raised.payload.substr(at + key.size(), raised.payload.find(',', at) - at - key.size());
}

// Loops without a time limit until the lock has no holder, so call it only once an update is under
// way that will give the lock back.
void AwaitLockReleased() {
  while (!ActionLockHolder().empty()) std::this_thread::yield();
}

class ActionLockTest : public updatetest::UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    // Skipping in SetUp keeps the test body from running at all.
    if (geteuid() != 0) GTEST_SKIP() << "dropping privileges and mounting need an effective user id of 0";
  }

  // Runs `body` in a child that sees the marker file.
  std::string WithMarker(const std::function<std::string()>& body) {
    // The private mount namespace and any dropped privileges end with the child, so later tests in
    // the parent are not affected. Only the returned text comes back to be checked.
    return updatetest::RunInChild([&]() -> std::string {
      const std::string entered = updatetest::EnterNamespaceWithMarker(scratch_.path());
      // Text from the set-up step means it did not succeed. It is returned in place of the body's
      // result, and the tests turn it into a skip if it starts with "skip:".
      if (!entered.empty()) return entered;
      std::string result = body();
      handle_.reset();
      return result;
    });
  }

  // One begin and update; what happened to the lock on the way, and the state.
  std::string Outcome(const char* name, const std::string& imageBytes, std::int32_t driverResult = 0,
                      bool presentToken = true) {
    // The controller as shipped again: an applied update changes its installed version.
    qxsim_reset();
    qxsim_setFirmwareUpdate(0, driverResult);
    hostkit::Item& item = PublishedItem();
    const ComPtr<FakeFirmwareImage> image = FakeFirmwareImage::Create(imageBytes);
    const std::string token = Begin(item, *image.get());
    // A free lock has an empty holder. 38 is also the length of the token that Begin returns, so a
    // short name such as someone-else would not pass for this update's hold.
    const bool heldAfterBegin = ActionLockHolder().size() == 38;
    bool skipped = false;
    const Raised raised =
        Capture([&] { item.UpdateFirmware(presentToken ? token : "", false, "", image->unknown(), skipped); });
    // Waiting makes sense only if the update went on after the call. When the call raised or
    // skipped, the lock is looked at straight away, so it must already be free on return. After an
    // update, the final state and the release are awaited one after the other.
    if (raised.kind == Raised::Kind::None && !skipped) {
      updatetest::AwaitFinalState(item);
      AwaitLockReleased();
    }
    const std::string line = std::string(name) + ": held " + (heldAfterBegin ? "yes" : "no") + ", raised " +
                             Hex(raised.code) + ", skipped " + (skipped ? "yes" : "no") + ", state " +
                             std::to_string(updatetest::StatusOf(item).state) + ", lock after " +
                             (ActionLockHolder().empty() ? "free" : "held") + "\n";
    // The handle is let go only after the last use of item, whose state is read for the line
    // above.
    handle_.reset();
    return line;
  }
};

TEST_F(ActionLockTest, WithoutTheMarkerAnUnprivilegedUserMayNotBegin) {
  // With the marker present an unprivileged begin is allowed, so the refusal could not be seen on
  // such a machine.
  if (access("/etc/qxonic/share/config.cdf", F_OK) == 0) GTEST_SKIP() << "this machine has the marker file";
  const std::string result = updatetest::RunInChild([&]() -> std::string {
    // Done in the child because the test process must keep its effective user id of 0 for the
    // tests that follow.
    const std::string dropped = updatetest::DropPrivileges();
    if (!dropped.empty()) return dropped;
    const ComPtr<FakeFirmwareImage> image = FakeFirmwareImage::Create(updatetest::ControllerImage());
    const Raised raised = Capture([&] { Begin(PublishedItem(), *image.get()); });
    // Read after the refusal, to show that a begin turned away for lack of privilege leaves no
    // lock behind.
    const std::string holder = ActionLockHolder();
    handle_.reset();
    return Hex(raised.code) + " line " + LineOf(raised) + ", lock holder '" + holder + "'";
  });
  EXPECT_EQ(result, "8004037D line 1064, lock holder ''");
}

TEST_F(ActionLockTest, WithTheMarkerEveryOutcomeGivesTheLockBack) {
  const std::string result = WithMarker([&]() -> std::string {
    fwtest::FwImageFields sameVersion = updatetest::ControllerImageFields();
    sameVersion.packageVersion = updatetest::kInstalledVersion;
    fwtest::FwImageFields otherModel = updatetest::ControllerImageFields();
    otherModel.supportedModelList = "QX C-7300";
    std::string lines = Outcome("applied", updatetest::ControllerImage());
    // The driver's failure comes after UpdateFirmware has returned, so the call raises nothing and
    // the failure shows only as state 5.
    lines += Outcome("driver failed", updatetest::ControllerImage(), -26940);
    lines += Outcome("same version", updatetest::ControllerImage(sameVersion));
    lines += Outcome("other model", updatetest::ControllerImage(otherModel));
    // The last argument replaces the token with an empty one; the begin itself still takes the
    // lock.
    lines += Outcome("wrong token", updatetest::ControllerImage(), 0, false);
    return lines;
  });
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  if (result.rfind("skip:", 0) == 0) GTEST_SKIP() << result;
  // The raised code and the state are separate: a skip leaves state 2 and raises nothing, another
  // model raises and ends in state 5, and an empty token raises 80070057 (E_INVALIDARG) with state
  // -1. The last column is the same for all five, the lock is free.
  EXPECT_EQ(result,
            "applied: held yes, raised 00000000, skipped no, state 4, lock after free\n"
            "driver failed: held yes, raised 00000000, skipped no, state 5, lock after free\n"
            "same version: held yes, raised 00000000, skipped yes, state 2, lock after free\n"
            "other model: held yes, raised 80040386, skipped no, state 5, lock after free\n"
            "wrong token: held yes, raised 80070057, skipped no, state -1, lock after free\n");
}

TEST_F(ActionLockTest, WithTheMarkerARefusedLockChangesNothing) {
  const std::string result = WithMarker([&]() -> std::string {
    const qx::util::String other("someone-else");
    qx::util::WString holder;
    // A result other than 0 means the lock was not obtained, and then the begin below would not be
    // refused for the reason under test.
    if (ObtainActionLock(other, qx::util::String(), holder) != 0) return "the test could not take the lock";
    hostkit::Item& item = PublishedItem();
    const ComPtr<FakeFirmwareImage> image = FakeFirmwareImage::Create(updatetest::ControllerImage());
    const Raised raised = Capture([&] { Begin(item, *image.get()); });
    std::string line = Hex(raised.code) + " line " + LineOf(raised) + ", state " +
                       std::to_string(updatetest::StatusOf(item).state) + ", holder " + ActionLockHolder();
    // Uses the name the lock was taken under. The begin that follows succeeds, which shows that
    // the refusal left nothing behind to block it.
    RemoveActionLock(other);
    line += ", then a begin gives " + std::to_string(Begin(item, *image.get()).size()) + " characters";
    return line;
  });
  if (result.rfind("skip:", 0) == 0) GTEST_SKIP() << result;
  EXPECT_EQ(result, "80040385 line 687, state 2, holder someone-else, then a begin gives 38 characters");
}

// A second begin, before UpdateFirmware or while the driver writes, under a
// service that refuses a second lock and under one that grants it: either way
// the first token stays valid and its lock stays held until the write is done.
TEST_F(ActionLockTest, WithTheMarkerASecondBeginKeepsTheFirstUpdatesLock) {
  struct Case {
    const char* name;
    bool serviceGrants;
    bool duringTheWrite;
    const char* expected;
  };
  constexpr Case kCases[] = {
      {"refused, before the update", false, false,
       "80040385 line 687, lock kept yes, update 00000000, held while writing yes, final state 4, lock after free"},
      {"granted, before the update", true, false,
       "80004005 line 731, lock kept yes, update 00000000, held while writing yes, final state 4, lock after free"},
      {"refused, while writing", false, true,
       "80040385 line 687, lock kept yes, update 00000000, held while writing yes, final state 4, lock after free"},
      {"granted, while writing", true, true,
       "80004005 line 731, lock kept yes, update 00000000, held while writing yes, final state 4, lock after free"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    const std::string result = WithMarker([&]() -> std::string {
      if (row.serviceGrants) setenv("SYSLATCH_GRANT_SECOND", "1", 1);
      qxsim_reset();
      qxsim_setFirmwareUpdate(0, 0);
      qxsim_holdFirmwareUpdates(1);
      hostkit::Item& item = PublishedItem();
      const ComPtr<FakeFirmwareImage> image = FakeFirmwareImage::Create(updatetest::ControllerImage());
      const std::string token = Begin(item, *image.get());
      const std::string holder = ActionLockHolder();
      bool skipped = false;
      Raised updated;
      if (row.duringTheWrite) {
        updated = Capture([&] { item.UpdateFirmware(token, false, "", image->unknown(), skipped); });
        qxsim_waitForHeldUpdates(1);
      }
      const Raised second = Capture([&] { Begin(item, *image.get()); });
      std::string line =
          Hex(second.code) + " line " + LineOf(second) + ", lock kept " + (ActionLockHolder() == holder ? "yes" : "no");
      if (!row.duringTheWrite) {
        updated = Capture([&] { item.UpdateFirmware(token, false, "", image->unknown(), skipped); });
        qxsim_waitForHeldUpdates(1);
      }
      // The driver is inside the write now: the first update's lock must still be held.
      line += ", update " + Hex(updated.code) + ", held while writing " + (ActionLockHolder() == holder ? "yes" : "no");
      qxsim_holdFirmwareUpdates(0);
      line += ", final state " + std::to_string(updatetest::AwaitFinalState(item).state);
      AwaitLockReleased();
      line += std::string(", lock after ") + (ActionLockHolder().empty() ? "free" : "held");
      return line;
    });
    if (result.rfind("skip:", 0) == 0) GTEST_SKIP() << result;
    EXPECT_EQ(result, row.expected);
  }
}

// A root begin without the marker takes no lock; once the marker is there, its
// token writes nothing until a begin takes the lock.
TEST_F(ActionLockTest, WithTheMarkerNoUpdateWritesWithoutTheLock) {
  const std::string result = WithMarker([&]() -> std::string {
    constexpr const char* kMarker = "/etc/qxonic/share/config.cdf";
    if (std::remove(kMarker) != 0) return "the marker file could not be removed";
    hostkit::Item& item = PublishedItem();
    const ComPtr<FakeFirmwareImage> image = FakeFirmwareImage::Create(updatetest::ControllerImage());
    const std::string token = Begin(item, *image.get());
    std::ofstream(kMarker) << "";
    bool skipped = false;
    const Raised raised = Capture([&] { item.UpdateFirmware(token, false, "", image->unknown(), skipped); });
    return Hex(raised.code) + ", writes " + std::to_string(qxsim_callCount("QXCNTDRV_updateFirmware2")) +
           ", lock holder '" + ActionLockHolder() + "'";
  });
  if (result.rfind("skip:", 0) == 0) GTEST_SKIP() << result;
  EXPECT_EQ(result, "80040385, writes 0, lock holder ''");
}

TEST_F(ActionLockTest, WithTheMarkerAnUnprivilegedUserMayUpdate) {
  const std::string result = WithMarker([&]() -> std::string {
    // Privileges go only after the namespace has been set up, because mounting needs them. From
    // here on the marker alone permits the begin.
    const std::string dropped = updatetest::DropPrivileges();
    if (!dropped.empty()) return dropped;
    return Outcome("unprivileged", updatetest::ControllerImage());
  });
  if (result.rfind("skip:", 0) == 0) GTEST_SKIP() << result;
  EXPECT_EQ(result, "unprivileged: held yes, raised 00000000, skipped no, state 4, lock after free\n");
}

}  // namespace
