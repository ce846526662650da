// qxhost's records when someone has put something else in their place: a FIFO
// (none of them may hang qxhost, none is replaced) or a state folder that is a
// symbolic link, another user's, or open to others without the sticky bit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "tests/tools/qxhost/UserSetting.h"

namespace {

using qxhosttest::kRoot;
using qxhosttest::LiveEnd;
using qxhosttest::UserSetting;

// The exit code expected when the run folder is refused.
constexpr int kRefused = 5;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Looks at the path without opening it, since opening a FIFO can block until the other end is
// opened. lstat also keeps a symbolic link to a FIFO from passing as one.
bool IsFifo(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

class QxhostOddStateFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    // A skip in SetUp also keeps the test body from running.
    if (!UserSetting::Possible(why)) GTEST_SKIP() << why;
  }
};

TEST_F(QxhostOddStateFiles, AFifoInARecordsPlaceIsNotedAndTheUpdateGoesOn) {
  // Functions rather than finished paths, because each round builds its own setting and the path
  // depends on it.
  const std::function<std::string(const UserSetting&)> kPlaces[] = {
      [](const UserSetting& s) { return s.Lib("/qxhost/history.jsonl"); },
      [](const UserSetting& s) { return s.Run("/reboot-required"); },
      [](const UserSetting& s) { return s.Run("/reboot-required.pkgs"); },
      [](const UserSetting& s) { return s.Run("/qxhost/reboot-pending"); },
  };
  for (const auto& place : kPlaces) {
    UserSetting setting;
    const std::string fifo = place(setting);
    SCOPED_TRACE(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    // Let go before the run, because RunAs returns a finished run and nothing here could release
    // the write in the meantime.
    setting.LetTheWriteEnd();
    const LiveEnd update = setting.RunAs(kRoot, {"update", setting.File()});
    EXPECT_EQ(update.code, 0) << update.err;
    EXPECT_TRUE(Contains(update.err, fifo + " is not a regular file")) << update.err;
    EXPECT_TRUE(IsFifo(fifo));
    // The exit codes are left open; what matters is that each command ends at all instead of
    // waiting on the FIFO.
    for (const char* command : {"status", "history", "metrics"}) {
      EXPECT_TRUE(setting.RunAs(kRoot, {command}).exited) << command;
    }
  }
}

// None of them leads qxhost to make its files elsewhere (in the stand-in for /etc here).
TEST_F(QxhostOddStateFiles, AStateFolderThatIsNoRealFolderOfRootsIsRefused) {
  struct Case {
    const char* name;
    bool runFolder;  // else the history's
    std::function<void(const std::string& folder, const std::string& etc)> make;
    const char* says;
  };
  const Case kCases[] = {
      {"the run folder a symbolic link", true,
       [](const std::string& folder, const std::string& etc) {
         // A link cannot be made where something already exists, so the real folder has to go
         // first.
         std::filesystem::remove_all(folder);
         std::filesystem::create_directory_symlink(etc, folder);
       },
       "is not a real folder"},
      {"the history folder a symbolic link", false,
       [](const std::string& folder, const std::string& etc) {
         std::filesystem::remove_all(folder);
         std::filesystem::create_directory_symlink(etc, folder);
       },
       "is not a real folder"},
      {"the run folder another user's", true,
       [](const std::string& folder, const std::string&) {
         ASSERT_EQ(::chown(folder.c_str(), qxhosttest::kSecondUser, qxhosttest::kLockGroup), 0);
       },
       "not by root"},
      {"the run folder group-writable without the sticky bit", true,
       [](const std::string& folder, const std::string&) { ASSERT_EQ(::chmod(folder.c_str(), 02775), 0); },
       "has no sticky bit"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    UserSetting setting;
    const std::string etc = setting.Host().Path("etc");
    // Must exist before the link rows run, so that their links lead to a real, empty folder.
    std::filesystem::create_directories(etc);
    const std::string folder = row.runFolder ? setting.Run("/qxhost") : setting.Lib("/qxhost");
    row.make(folder, etc);
    setting.LetTheWriteEnd();
    const LiveEnd update = setting.RunAs(kRoot, {"update", setting.File()});
    // The two folders weigh differently: a bad run folder stops the update with code 5, while a
    // bad history folder only brings a message and the update still ends with 0.
    EXPECT_EQ(update.code, row.runFolder ? kRefused : 0) << update.err;
    EXPECT_TRUE(Contains(update.err, row.says)) << update.err;
    // Still empty, so no file was made through the link.
    EXPECT_TRUE(std::filesystem::is_empty(etc));
  }
}

}  // namespace
