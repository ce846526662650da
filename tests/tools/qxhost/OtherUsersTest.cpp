// qxhost on a machine with other local users, the state folders as the
// simulated package makes them: a user outside the lock's group, a member of
// it, and root, each with the marker file in a private mount namespace.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <fcntl.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/tools/qxhost/UserSetting.h"

namespace {

using qxhosttest::kMember;
using qxhosttest::kOutsider;
using qxhosttest::kRoot;
using qxhosttest::LiveEnd;
using qxhosttest::LiveTool;
using qxhosttest::UserSetting;
using qxhosttest::Who;

constexpr int kRefused = 5;
constexpr int kRebootPending = 6;
constexpr int kBusy = 7;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool LockedByAnother(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return locked;
}

class QxhostOtherUsers : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!UserSetting::Possible(why)) GTEST_SKIP() << why;
    setting_ = std::make_unique<UserSetting>();
    ASSERT_FALSE(setting_->File().empty());
  }

  // Root's update, held in the middle of the write.
  std::unique_ptr<LiveTool> RootWriting() {
    std::unique_ptr<LiveTool> update = setting_->Start(kRoot, {"update", "--force", setting_->File()});
    EXPECT_TRUE(setting_->AwaitWriting());
    return update;
  }

  LiveEnd Finish(std::unique_ptr<LiveTool> update) {
    setting_->LetTheWriteEnd();
    return UserSetting::End(*update);
  }

  std::unique_ptr<UserSetting> setting_;
};

// Whoever cannot take the lock tells from the kernel's list of locks whether it
// is held; a user who cannot tell at all is refused as well, never run blind.
TEST_F(QxhostOtherUsers, ASelfTestThatCannotTakeTheLockRunsOnlyWhenNoUpdateRuns) {
  {
    std::unique_ptr<LiveTool> update = RootWriting();
    const LiveEnd test = setting_->RunAs(kOutsider, {"selftest"});
    EXPECT_EQ(test.code, kBusy) << test.err;
    const LiveEnd status = setting_->RunAs(kOutsider, {"status", "--exit-code"});
    EXPECT_EQ(status.code, 0) << status.err;
    EXPECT_TRUE(Contains(status.out, "update:   running")) << status.out;
    EXPECT_EQ(Finish(std::move(update)).code, 0);
  }
  const LiveEnd idle = setting_->RunAs(kOutsider, {"selftest"});
  EXPECT_EQ(idle.code, 0) << idle.err;
  EXPECT_TRUE(Contains(idle.err, "no update runs now")) << idle.err;

  // A folder this user may not look into hides the lock.
  ASSERT_EQ(::chmod(setting_->Run("/qxhost").c_str(), 03770), 0);
  const LiveEnd blind = setting_->RunAs(kOutsider, {"selftest"});
  EXPECT_EQ(blind.code, kBusy) << blind.err;
  EXPECT_TRUE(Contains(blind.err, "nor tell whether it is held")) << blind.err;
}

// A lock on a file that everyone may open, held by another user, delays root's
// commands by a bounded retry and a note, never for as long as it is held.
TEST_F(QxhostOtherUsers, AnotherUsersLockOnAPublicFileNeverHoldsUpRoot) {
  const std::string packages = setting_->Run("/reboot-required.pkgs");
  const std::string history = setting_->Lib("/qxhost/history.jsonl");
  std::ofstream(packages) << "another-package\n";
  ::chmod(packages.c_str(), 0644);
  setting_->LetTheWriteEnd();
  ASSERT_EQ(setting_->RunAs(kRoot, {"selftest"}).code, 0);  // makes the history
  struct Case {
    std::string file;
    const char* how;  // flock(1)'s: shared or exclusive
    std::vector<std::string> command;
    const char* note;
  };
  const Case kCases[] = {
      {packages, "-s", {"update", "--force", setting_->File()}, "reboot-required.pkgs; added without it"},
      {history, "-x", {"update", "--force", setting_->File()}, "history.jsonl; appended without it"},
      {history, "-x", {"history"}, ""},
      {history, "-x", {"metrics"}, ""},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.file + " " + row.command.front());
    const std::unique_ptr<LiveTool> holder =
        setting_->StartProgram(kOutsider, "/usr/bin/flock", {row.how, row.file, "sleep", "600"});
    ASSERT_TRUE(qxhosttest::WaitUntil([&] { return LockedByAnother(row.file); }, std::chrono::seconds(10)));
    const LiveEnd end = setting_->RunAs(kRoot, row.command);
    EXPECT_EQ(end.code, 0) << end.err;
    if (*row.note != '\0') {
      EXPECT_TRUE(Contains(end.err, row.note)) << end.err;
    }
  }
  EXPECT_TRUE(Contains(qxhosttest::ReadFile(packages), "\nqxcntsae\n"));
}

// A member cannot remove the files root holds, so a second write never starts;
// nor when a member made the files first.
TEST_F(QxhostOtherUsers, AMemberCannotFreeTheLocksRootHolds) {
  for (const bool memberFirst : {false, true}) {
    SCOPED_TRACE(memberFirst ? "a member made the lock files" : "root made the lock files");
    if (memberFirst) {
      setting_->LetTheWriteEnd();
      ASSERT_EQ(setting_->RunAs(kMember, {"update", "--force", setting_->File()}).code, 0);
      setting_->HoldTheWrite();
    }
    std::unique_ptr<LiveTool> update = RootWriting();
    for (const std::string& file : {setting_->Run("/qxhost/update.lock"), setting_->Latch() + "/action-lock"}) {
      const std::unique_ptr<LiveTool> remove = setting_->StartProgram(kMember, "/bin/rm", {"-f", file});
      EXPECT_NE(UserSetting::End(*remove).code, 0) << file;
      EXPECT_TRUE(std::filesystem::exists(file)) << file;
    }
    const LiveEnd second = setting_->RunAs(kMember, {"update", "--force", setting_->File()});
    EXPECT_EQ(second.code, kBusy) << second.out << second.err;
    EXPECT_EQ(Finish(std::move(update)).code, 0);
  }
}

// The modes are the documented ones whatever root's umask, so a member updates after root.
TEST_F(QxhostOtherUsers, AMemberUpdatesAfterRootWhateverRootsUmask) {
  setting_->LetTheWriteEnd();
  for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
    SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
    std::filesystem::remove(setting_->Run("/qxhost/update.lock"));
    std::filesystem::remove(setting_->Lib("/qxhost/history.jsonl"));
    const Who root{"root", 0, 0, mask};
    ASSERT_EQ(setting_->RunAs(root, {"update", "--force", setting_->File()}).code, 0);
    struct stat lock {};
    struct stat history {};
    ASSERT_EQ(::stat(setting_->Run("/qxhost/update.lock").c_str(), &lock), 0);
    ASSERT_EQ(::stat(setting_->Lib("/qxhost/history.jsonl").c_str(), &history), 0);
    EXPECT_EQ(lock.st_mode & 07777, 0660u);
    EXPECT_EQ(history.st_mode & 07777, 0664u);
    const LiveEnd member = setting_->RunAs(kMember, {"update", "--force", setting_->File()});
    EXPECT_EQ(member.code, 0) << member.err;
    EXPECT_FALSE(Contains(member.err, "history")) << member.err;
    const LiveEnd history2 = setting_->RunAs(kOutsider, {"--json", "history"});
    EXPECT_EQ(nlohmann::json::parse(history2.out, nullptr, false).value("runs", nlohmann::json::array()).size(), 2u)
        << history2.out << history2.err;
  }
}

// What `status --exit-code` and `metrics` answer is the same for every user.
TEST_F(QxhostOtherUsers, StatusExitCodeFollowsTheManualForEveryUser) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    int code;
    const char* rebootMetric;
  };
  const Case kCases[] = {
      {"a reboot pending",
       [&] {
         setting_->LetTheWriteEnd();
         ASSERT_EQ(setting_->RunAs(kRoot, {"update", setting_->File()}).code, 0);
       },
       kRebootPending, "qxcntsae_reboot_pending 1"},
      {"a failed update",
       [&] {
         setting_->LetTheWriteEnd();
         setting_->Host().Configure("[firmware]\nduration_ms = 0\nresult = -26940\n");
         ASSERT_EQ(setting_->RunAs(kRoot, {"update", setting_->File()}).code, kRefused);
       },
       kRefused, "qxcntsae_reboot_pending 0"},
      {"an update killed mid-write",
       [&] {
         std::unique_ptr<LiveTool> update = RootWriting();
         update->Signal(SIGKILL);
         UserSetting::End(*update);
       },
       kRefused, "qxcntsae_reboot_pending 0"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    setting_ = std::make_unique<UserSetting>();
    row.prepare();
    for (const Who& who : {kRoot, kOutsider}) {
      SCOPED_TRACE(who.name);
      const LiveEnd status = setting_->RunAs(who, {"status", "--exit-code"});
      EXPECT_EQ(status.code, row.code) << status.out << status.err;
      const LiveEnd metrics = setting_->RunAs(who, {"metrics"});
      EXPECT_TRUE(Contains(metrics.out, row.rebootMetric)) << metrics.out;
    }
  }
}

}  // namespace
