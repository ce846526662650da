// The stand-in lock service against a real second user (uid 65534): nobody
// outside the lock's users can hold the lock, block it, or swap its files.
#include "qx/util/String.h"
#include "simulations/syslatch/SysLatch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;
using qx::util::String;
using qx::util::WString;

constexpr uid_t kOther = 65534;
// The simulated package's boot entry for the folder: sticky, set-group-id, the group's.
constexpr mode_t kPackagedFolderMode = 03770;
constexpr const char* kRootId = "{11111111-2222-1333-8444-555555555555}";
constexpr const char* kOtherId = "{AAAAAAAA-BBBB-1CCC-9DDD-EEEEEEEEEEEE}";

std::int32_t Obtain(const char* id) {
  WString holder;
  return ObtainActionLock(String(id), String(""), holder);
}

// `body` as uid and gid 65534 in a child that waits for the parent's word (a
// byte on the pipe, or its end) before it exits, so what it holds stays held
// meanwhile. Its answer: 0 or -errno from `body`.
class OtherUser {
 public:
  explicit OtherUser(const std::function<int()>& body) {
    int up[2];
    int down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(up[0]);
      ::close(down[1]);
      int answer = -EPERM;
      if (::setresgid(kOther, kOther, kOther) == 0 && ::setresuid(kOther, kOther, kOther) == 0) answer = body();
      (void)!::write(up[1], &answer, sizeof answer);
      char word = 0;
      (void)!::read(down[0], &word, 1);
      ::_exit(0);
    }
    ::close(up[1]);
    ::close(down[0]);
    toChild_ = down[1];
    if (::read(up[0], &answer_, sizeof answer_) != sizeof answer_) answer_ = -EIO;
    ::close(up[0]);
  }
  ~OtherUser() {
    ::close(toChild_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  OtherUser(const OtherUser&) = delete;
  OtherUser& operator=(const OtherUser&) = delete;
  int answer() const { return answer_; }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int answer_ = -EIO;
};

int Errno(bool ok) { return ok ? 0 : -errno; }

class SysLatchForeignUser : public ::testing::Test {
 public:  // the cases' preparations use them
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "a second user needs an effective user id of 0 to become";
    std::string pattern = (fs::temp_directory_path() / "qxlatch-user.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    ::chmod(root_.c_str(), 0755);  // the second user may look in
    latch_ = (root_ / "latch").string();
    file_ = latch_ + "/action-lock";
    ::setenv("SYSLATCH_DIR", latch_.c_str(), 1);
  }
  void TearDown() override {
    RemoveActionLock(String(kRootId));
    ::unsetenv("SYSLATCH_DIR");
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }
  // Root's, writable by the lock's group (65534 here), set-group-id.
  void GroupFolder(mode_t mode) {
    ASSERT_EQ(::mkdir(latch_.c_str(), 0700), 0);
    ASSERT_EQ(::chown(latch_.c_str(), 0, kOther), 0);
    ASSERT_EQ(::chmod(latch_.c_str(), mode), 0);
  }
  // The folder and file as root's first grant makes them.
  void MadeByRoot() {
    ASSERT_EQ(Obtain(kRootId), 0);
    ASSERT_EQ(RemoveActionLock(String(kRootId)), 0);
  }

  fs::path root_;
  std::string latch_;
  std::string file_;
};

TEST_F(SysLatchForeignUser, AnotherUserCannotOpenTheFileToBlockRootWithAReadLock) {
  MadeByRoot();
  const std::string file = file_;
  OtherUser reader([file] {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -errno;
    struct flock request {};
    request.l_type = F_RDLCK;
    request.l_whence = SEEK_SET;
    return Errno(::fcntl(fd, F_OFD_SETLK, &request) == 0);  // held until the child exits
  });
  EXPECT_EQ(reader.answer(), -EACCES);
  EXPECT_EQ(Obtain(kRootId), 0);
}

// Each way another user could put a file of theirs in the lock's place: root
// refuses the lock there (-EPERM) instead of sharing it with a swapped file.
TEST_F(SysLatchForeignUser, AFolderOrFileAnotherUserCanWriteIsRefused) {
  struct Case {
    const char* name;
    std::function<void(SysLatchForeignUser&)> prepare;
  };
  const Case kCases[] = {
      {"folder writable by everyone",
       [](SysLatchForeignUser& t) {
         t.MadeByRoot();
         ::chmod(t.latch_.c_str(), 0777);
         const std::string file = t.file_;
         // The second user really can swap the file there.
         OtherUser swapper([file] {
           if (::unlink(file.c_str()) != 0) return -errno;
           const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
           return fd < 0 ? -errno : 0;
         });
         EXPECT_EQ(swapper.answer(), 0);
       }},
      {"folder of another user",
       [](SysLatchForeignUser& t) {
         ::chmod(t.root_.c_str(), 0777);
         const std::string latch = t.latch_;
         OtherUser maker([latch] { return Errno(::mkdir(latch.c_str(), 0755) == 0); });
         EXPECT_EQ(maker.answer(), 0);
       }},
      {"file of another user in root's folder",
       [](SysLatchForeignUser& t) {
         ASSERT_EQ(::mkdir(t.latch_.c_str(), 0700), 0);
         ::chmod(t.latch_.c_str(), 0777);
         const std::string file = t.file_;
         OtherUser maker([file] {
           const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
           return fd < 0 ? -errno : 0;
         });
         EXPECT_EQ(maker.answer(), 0);
         ::chmod(t.latch_.c_str(), 0755);
       }},
      {"file writable by everyone",
       [](SysLatchForeignUser& t) {
         t.MadeByRoot();
         ::chmod(t.file_.c_str(), 0666);
       }},
      {"folder its group may write, without the sticky bit",
       [](SysLatchForeignUser& t) { t.GroupFolder(02770); }},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    std::error_code ignored;
    fs::remove_all(latch_, ignored);
    ::chmod(root_.c_str(), 0755);
    row.prepare(*this);
    EXPECT_EQ(Obtain(kRootId), -EPERM);
    EXPECT_EQ(SysLatchCurrentHolder(nullptr, 0), -EPERM);
    RemoveActionLock(String(kRootId));
  }
}

TEST_F(SysLatchForeignUser, MembersOfTheFoldersGroupShareTheLockWithRoot) {
  // As the simulated package's boot entry makes it.
  GroupFolder(kPackagedFolderMode);
  {
    OtherUser member([] { return Obtain(kOtherId); });
    ASSERT_EQ(member.answer(), 0);
    struct stat status {};
    ASSERT_EQ(::stat(file_.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0660u);
    EXPECT_EQ(status.st_gid, kOther);
    EXPECT_EQ(Obtain(kRootId), -EBUSY);
    char holder[64] = {};
    EXPECT_EQ(SysLatchCurrentHolder(holder, sizeof holder), 38);
    EXPECT_STREQ(holder, kOtherId);
  }
  EXPECT_EQ(Obtain(kRootId), 0);
  OtherUser second([] { return Obtain(kOtherId); });
  EXPECT_EQ(second.answer(), -EBUSY);
}

// Removing the file root holds would free the lock for a second holder: the
// sticky bit keeps a member from it, also when the member made the file.
TEST_F(SysLatchForeignUser, AMemberCannotRemoveTheFileRootHolds) {
  for (const bool memberFirst : {false, true}) {
    SCOPED_TRACE(memberFirst ? "a member made the file" : "root made the file");
    std::error_code ignored;
    fs::remove_all(latch_, ignored);
    GroupFolder(kPackagedFolderMode);
    if (memberFirst) {
      OtherUser maker([] { return Obtain(kOtherId); });
      ASSERT_EQ(maker.answer(), 0);
    }
    ASSERT_EQ(Obtain(kRootId), 0);
    const std::string file = file_;
    OtherUser remover([file] { return Errno(::unlink(file.c_str()) == 0); });
    EXPECT_EQ(remover.answer(), -EPERM);
    OtherUser second([] { return Obtain(kOtherId); });
    EXPECT_EQ(second.answer(), -EBUSY);
    ASSERT_EQ(RemoveActionLock(String(kRootId)), 0);
  }
}

}  // namespace
