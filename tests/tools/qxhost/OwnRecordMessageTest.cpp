// qxhost as root when its own records cannot be kept: a lock path that is no
// plain file, a read-only or full /run, an unreadable history. Each message names
// that cause, not the user's rights nor the plug-in. The file systems are tmpfs
// mounts in the tool's own private mount namespace.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/PrivateMounts.h"
#include "tests/tools/qxhost/LiveTool.h"
#include "tests/tools/qxhost/QxhostProcess.h"

namespace {

using qxhosttest::LiveEnd;
using qxhosttest::LiveTool;
using qxhosttest::QxhostProcess;
using namespace std::chrono_literals;

// Spoils one of qxhost's own record paths at a time and checks that the exit code and standard
// error point at that path's trouble. A table holds the cases: `prepare` changes the state root
// from the test process, while `inChild` mounts over the run folder inside the tool's process, so
// that the test itself never sees the mount. Start hands both to one run of the tool and returns
// how it ended. All rows share one state root, so the loop clears it before each of them.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A tmpfs over `folder` in the calling process's new mount namespace; `fill`
// leaves no byte free in it.
bool MountRun(const std::string& folder, unsigned long flags, bool fill) {
  // An empty string means success. The namespace has to come first: a mount made before it would
  // land in the caller's original namespace and remain there after the tool has ended.
  if (!qxtest::EnterPrivateMountNamespace().empty()) return false;
  if (::mount("tmpfs", folder.c_str(), "tmpfs", flags, "size=16k,mode=0755") != 0) return false;
  if (!fill) return true;
  // The tool's folder is made while there is still room, so the tool fails at writing its record
  // and not at creating the folder.
  if (::mkdir((folder + "/qxhost").c_str(), 0755) != 0) return false;
  const int filler = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (filler < 0) return false;
  const std::string chunk(512, 'x');
  // write returns -1 once the tmpfs has no page left, which ends the loop. With 4 KiB pages, 16
  // KiB hold 32 chunks of 512 bytes. The filler file stays, so the space remains taken after the
  // close.
  while (::write(filler, chunk.data(), chunk.size()) > 0) {
  }
  ::close(filler);
  return true;
}

class QxhostOwnRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "the messages are root's, and mounting needs an effective user id of 0";
    host_.Configure("[firmware]\nduration_ms = 0\n");
    file_ = host_.PackFirmwareFile();
    ASSERT_FALSE(file_.empty());
    // The folder must exist before any run, because MountRun uses it as its mount point.
    std::filesystem::create_directories(Run());
  }

  std::string Run() const { return host_.StateRoot() + "/run"; }

  // An empty `inChild` leaves the tool's process as it is. A tool still running after 20 seconds
  // fails the test, yet a default LiveEnd is returned, so the caller can go on without testing an
  // optional.
  LiveEnd Start(const std::vector<std::string>& args, std::function<bool()> inChild = {}) {
    std::vector<std::string> all = {"--plugin", QXHOST_PLUGIN_PATH};
    all.insert(all.end(), args.begin(), args.end());
    LiveTool tool(QXHOST_PATH, all,
                  {"LD_LIBRARY_PATH=" QXHOST_SIMULATOR_DIR, "QXSIM_CONFIG=" + host_.Path("sim.ini"),
                   "SYSLATCH_DIR=" + host_.Path("latch"), "QXHOST_ROOT=" + host_.StateRoot(),
                   "DBUS_SYSTEM_BUS_ADDRESS=" + host_.NoBus()},
                  host_.Path("live.err"), std::move(inChild));
    std::optional<LiveEnd> end = tool.Wait(20s);
    EXPECT_TRUE(end.has_value()) << "qxhost did not end";
    return end.value_or(LiveEnd{});
  }

  QxhostProcess host_;
  std::string file_;
};

TEST_F(QxhostOwnRecords, EachRecordProblemIsNamedAsItIs) {
  struct Case {
    const char* name;
    std::function<void()> prepare;          // in the test, before the run
    std::function<bool()> inChild;          // in the tool's process, before it starts
    std::vector<std::string> args;
    int exitCode;
    const char* cause;
  };
  const std::string run = Run();
  const std::string lock = run + "/qxhost/update.lock";
  const std::string history = host_.StateRoot() + "/var/lib/qxhost/history.jsonl";
  const std::vector<std::string> update = {"update", file_};
  const Case cases[] = {
      {"the lock is a symbolic link",
       [&] {
         std::filesystem::create_directories(run + "/qxhost");
         std::filesystem::create_symlink(host_.Path("elsewhere"), lock);
       },
       {}, update, 8, "update.lock is a symbolic link"},
      {"the lock is a folder", [&] { std::filesystem::create_directories(lock); }, {}, update, 8,
       "update.lock is a folder"},
      {"/run is read-only", [] {}, [run] { return MountRun(run, MS_RDONLY, false); }, update, 8,
       "lies on a read-only file system"},
      {"/run is full", [] {}, [run] { return MountRun(run, 0, true); }, update, 8,
       "cannot write its update lock's record"},
      {"the history is a folder", [&] { std::filesystem::create_directories(history); }, {}, {"history"}, 8,
       "it must be a plain file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs a clean start: the first leaves a symbolic link at the very path where the
    // second creates a folder. remove_all deletes the link itself and does not follow it.
    std::filesystem::remove_all(run + "/qxhost");
    std::filesystem::remove_all(host_.StateRoot() + "/var");
    c.prepare();
    const LiveEnd end = Start(c.args, c.inChild);
    // Code 125 is read as a mount that could not be set up. The skip leaves the whole test, so the
    // rows after this one do not run either.
    if (end.exited && end.code == 125) GTEST_SKIP() << "no private mount namespace with a tmpfs here";
    EXPECT_TRUE(end.exited) << end.code;
    EXPECT_EQ(end.code, c.exitCode) << end.err;
    EXPECT_TRUE(Contains(end.err, c.cause)) << end.err;
    // The test runs as root, so advice to become root could not help and would hide the real
    // cause.
    for (const char* misleading : {"run qxhost as root", "run as root", "plug-in or the controller driver"}) {
      EXPECT_FALSE(Contains(end.err, misleading)) << end.err;
    }
  }
}

}  // namespace
