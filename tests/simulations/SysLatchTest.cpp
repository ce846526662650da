#include "qx/util/String.h"
#include "simulations/syslatch/SysLatch.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using qx::util::String;
using qx::util::WString;

// With its braces this id is 38 characters long, a length the buffer test at the end relies on.
constexpr const char* kFirstId = "{11111111-2222-1333-8444-555555555555}";
constexpr const char* kSecondId = "{AAAAAAAA-BBBB-1CCC-9DDD-EEEEEEEEEEEE}";

// The holder is copied out whatever the result, because a refused call uses it to name who has the
// lock.
std::int32_t Obtain(const char* id, std::wstring* holder = nullptr) {
  WString out;
  const std::int32_t result = ObtainActionLock(String(id), String(""), out);
  if (holder != nullptr) *holder = out.str();
  return result;
}

// An error becomes text, so comparing it with "" or an id fails and shows the code. A length of 0
// means no holder. The buffer has room for the longest accepted id, 255 characters, and its
// terminator.
std::string CurrentHolder() {
  char buffer[300];
  const int length = SysLatchCurrentHolder(buffer, sizeof buffer);
  if (length < 0) return "error " + std::to_string(length);
  return length == 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(length));
}

// Widens each char on its own, which is right for ASCII only.
std::wstring Wide(const char* ascii) { return std::wstring(ascii, ascii + std::char_traits<char>::length(ascii)); }

// A child process that takes the lock and then waits for the parent's word.
class HolderProcess {
 public:
  enum class End { Remove, ExitHolding };

  // The lock is taken after the fork, so the child is its owner. The child sends its result up one
  // pipe and then waits on the other.
  explicit HolderProcess(const char* id) {
    int up[2];
    int down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(up[0]);
      ::close(down[1]);
      const std::int32_t result = Obtain(id);
      (void)!::write(up[1], &result, sizeof result);
      char command = 0;
      // Only 'r' removes the lock. Another byte, or the end of the pipe if the parent goes away,
      // makes the child exit while still holding it.
      if (::read(down[0], &command, 1) == 1 && command == 'r') RemoveActionLock(String(id));
      ::_exit(0);  // no gtest teardown in the child
    }
    ::close(up[1]);
    ::close(down[0]);
    fromChild_ = up[0];
    toChild_ = down[1];
    // Blocks until the child has tried, so the lock's state is settled when the constructor
    // returns. The parent has closed its copy of the writing end, so a child that dies early gives
    // a short read and -EIO instead of a hang.
    if (::read(fromChild_, &result_, sizeof result_) != sizeof result_) result_ = -EIO;
  }
  HolderProcess(const HolderProcess&) = delete;
  HolderProcess& operator=(const HolderProcess&) = delete;
  ~HolderProcess() {
    // A test that returns early on a failed ASSERT still ends its child here.
    if (pid_ > 0 && !reaped_) Finish(End::ExitHolding);
    if (fromChild_ >= 0) ::close(fromChild_);
  }

  std::int32_t result() const { return result_; }

  void Finish(End end) {
    const char command = end == End::Remove ? 'r' : 'x';
    (void)!::write(toChild_, &command, 1);
    Reap();
  }
  // SIGKILL cannot be caught, so the child gets no chance to tidy up.
  void Kill() {
    ::kill(pid_, SIGKILL);
    Reap();
  }

 private:
  // Waiting for the exit matters: once this returns the process is gone and has let go of what it
  // held, so the caller can query the lock at once.
  void Reap() {
    ::close(toChild_);
    toChild_ = -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
  }

  pid_t pid_ = -1;
  int fromChild_ = -1;
  int toChild_ = -1;
  std::int32_t result_ = -EIO;
  // Keeps the destructor from writing to a closed pipe and waiting for the child a second time.
  bool reaped_ = false;
};

class SysLatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    latchDir_ = root_ / "latch";  // missing: the service creates it
    ::setenv("SYSLATCH_DIR", latchDir_.c_str(), 1);
  }
  void TearDown() override {
    RemoveActionLock(String(kFirstId));
    RemoveActionLock(String(kSecondId));
    ::unsetenv("SYSLATCH_DIR");
    ::unsetenv("SYSLATCH_GRANT_SECOND");
  }
  fs::path LockFile() const { return latchDir_ / "action-lock"; }
  std::string LockFileText() const {
    std::ifstream in(LockFile());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  qxtest::TempDir folder_{"qxlatch"};
  // Initialised from folder_, so it has to be declared after it.
  const fs::path root_ = folder_.path();
  fs::path latchDir_;
};

// lstat looks at a link itself and not at its target. The mask keeps the permission bits along
// with set-user-id, set-group-id and sticky.
mode_t ModeOf(const fs::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_mode & 07777;
}

TEST_F(SysLatchTest, ObtainRecordsTheHolderAndOnlyItsOwnIdRemovesIt) {
  // Under this umask a plain create would turn 0755 into 0700 and 0660 into 0600.
  const mode_t previous = ::umask(077);  // fixed modes whatever the umask
  ASSERT_EQ(Obtain(kFirstId), 0);
  ::umask(previous);
  EXPECT_EQ(ModeOf(latchDir_), 0755u);
  EXPECT_EQ(ModeOf(LockFile()), 0660u);
  EXPECT_EQ(LockFileText(), std::string(kFirstId) + "\n");
  EXPECT_EQ(CurrentHolder(), kFirstId);

  // A wrong id is refused and changes nothing, as the next check shows.
  EXPECT_EQ(RemoveActionLock(String(kSecondId)), -ENOENT);
  EXPECT_EQ(CurrentHolder(), kFirstId);

  EXPECT_EQ(RemoveActionLock(String(kFirstId)), 0);
  EXPECT_EQ(CurrentHolder(), "");
  EXPECT_EQ(LockFileText(), "");
  EXPECT_EQ(RemoveActionLock(String(kFirstId)), -ENOENT);
}

TEST_F(SysLatchTest, NoHolderWhenTheServiceWasNeverUsed) {
  EXPECT_EQ(CurrentHolder(), "");
  EXPECT_FALSE(fs::exists(latchDir_)) << "the query creates nothing";
}

TEST_F(SysLatchTest, SecondObtainInTheSameProcessIsRefusedAndNamesTheHolder) {
  ASSERT_EQ(Obtain(kFirstId), 0);
  std::wstring holder;
  // A different id is refused even in the process that already holds the lock.
  EXPECT_EQ(Obtain(kSecondId, &holder), -EBUSY);
  EXPECT_EQ(holder, Wide(kFirstId));
  EXPECT_EQ(CurrentHolder(), kFirstId);
}

// As a platform service may: a holder is granted a second id; the lock ends
// with the last one, and the file names the oldest still held.
TEST_F(SysLatchTest, SetToGrantASecondLockTheHolderGetsOneUntilItsLastIdIsRemoved) {
  ::setenv("SYSLATCH_GRANT_SECOND", "1", 1);
  ASSERT_EQ(Obtain(kFirstId), 0);
  EXPECT_EQ(Obtain(kSecondId), 0);
  EXPECT_EQ(Obtain(kSecondId), -EBUSY) << "an id is granted once";
  EXPECT_EQ(CurrentHolder(), kFirstId);
  {
    HolderProcess other("{CCCCCCCC-DDDD-1EEE-8FFF-000000000000}");
    EXPECT_EQ(other.result(), -EBUSY) << "another process is still refused";
  }
  EXPECT_EQ(RemoveActionLock(String(kFirstId)), 0);
  EXPECT_EQ(CurrentHolder(), kSecondId);
  EXPECT_EQ(LockFileText(), std::string(kSecondId) + "\n");
  EXPECT_EQ(RemoveActionLock(String(kSecondId)), 0);
  EXPECT_EQ(CurrentHolder(), "");
}

TEST_F(SysLatchTest, AnotherProcessIsRefusedUntilTheHolderRemovesIt) {
  HolderProcess child(kFirstId);
  ASSERT_EQ(child.result(), 0);
  std::wstring holder;
  EXPECT_EQ(Obtain(kSecondId, &holder), -EBUSY);
  EXPECT_EQ(holder, Wide(kFirstId));
  EXPECT_EQ(CurrentHolder(), kFirstId);

  // Removing with an id this process was never granted does nothing to the child's lock.
  EXPECT_EQ(RemoveActionLock(String(kFirstId)), -ENOENT);
  EXPECT_EQ(CurrentHolder(), kFirstId);

  // Returns only after the child has exited, so the checks below cannot run ahead of the removal.
  child.Finish(HolderProcess::End::Remove);
  EXPECT_EQ(CurrentHolder(), "");
  EXPECT_EQ(Obtain(kSecondId), 0);
  EXPECT_EQ(CurrentHolder(), kSecondId);
}

TEST_F(SysLatchTest, LockEndsWithTheHoldingProcess) {
  struct Case {
    const char* name;
    bool kill;
  };
  static constexpr Case kCases[] = {{"exits without removing", false}, {"killed", true}};
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    {
      HolderProcess child(kFirstId);
      ASSERT_EQ(child.result(), 0);
      // Shows that the lock was really held, without which the free lock below would prove
      // nothing.
      ASSERT_EQ(Obtain(kSecondId), -EBUSY);
      if (row.kill) {
        child.Kill();
      } else {
        child.Finish(HolderProcess::End::ExitHolding);
      }
    }
    // Neither ending calls RemoveActionLock, so the holder has to be judged by the live lock and
    // not by an id once written to the file.
    EXPECT_EQ(CurrentHolder(), "") << "a dead holder's id is not reported";
    EXPECT_EQ(Obtain(kSecondId), 0);
    EXPECT_EQ(RemoveActionLock(String(kSecondId)), 0);
  }
}

TEST_F(SysLatchTest, LinksInPlaceOfTheServiceFilesAreRefused) {
  struct Case {
    const char* name;
    bool linkDirectory;
    bool symbolic;
  };
  static constexpr Case kCases[] = {
      {"symbolic link as lock file", false, true},
      {"hard link as lock file", false, false},
      {"symbolic link as directory", true, true},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    std::error_code ignored;
    fs::remove_all(latchDir_, ignored);
    const fs::path victim = root_ / "victim";
    // Written anew for each row. A hard link is the same file as the victim, so a service that
    // wrote its id there would replace "keep".
    std::ofstream(victim, std::ios::trunc) << "keep";
    if (row.linkDirectory) {
      fs::create_directory(root_ / "elsewhere");
      fs::create_directory_symlink(root_ / "elsewhere", latchDir_);
    } else {
      fs::create_directory(latchDir_);
      if (row.symbolic) {
        fs::create_symlink(victim, LockFile());
      } else {
        fs::create_hard_link(victim, LockFile());
      }
    }
    EXPECT_LT(Obtain(kFirstId), 0);
    // Without a buffer the query serves only for its error.
    EXPECT_LT(SysLatchCurrentHolder(nullptr, 0), 0);
    std::ifstream in(victim);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep");
    if (row.linkDirectory) {
      // Nothing may be created through the linked folder either.
      EXPECT_FALSE(fs::exists(root_ / "elsewhere" / "action-lock"));
    }
    fs::remove(latchDir_, ignored);
    fs::remove_all(latchDir_, ignored);
  }
}

TEST_F(SysLatchTest, UnusableIdsAreRefused) {
  const std::string tooLong(256, 'A');
  // Holds a pointer into tooLong, which has to stay alive and unchanged for the loop. At 256
  // characters it is one over the limit; 255 are accepted below.
  const char* kIds[] = {"", "with space", "line\nbreak", tooLong.c_str()};
  for (const char* id : kIds) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Obtain(id), -EINVAL);
  }
  EXPECT_EQ(Obtain(std::string(255, 'A').c_str()), 0);
  EXPECT_EQ(RemoveActionLock(String(std::string(255, 'A').c_str())), 0);
}

TEST_F(SysLatchTest, QueryNeedsRoomForTheIdAndItsTerminator) {
  ASSERT_EQ(Obtain(kFirstId), 0);
  // 38 characters and the terminator need 39 bytes. Given 38, the call answers -ERANGE although
  // the characters alone would fit.
  char exact[39];
  EXPECT_EQ(SysLatchCurrentHolder(exact, 38), -ERANGE);
  EXPECT_EQ(SysLatchCurrentHolder(exact, sizeof exact), 38);
  EXPECT_STREQ(exact, kFirstId);
}

}  // namespace
