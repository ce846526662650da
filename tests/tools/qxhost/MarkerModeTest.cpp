// qxhost update by a user other than root, with the marker file (made in a
// private mount namespace) and the stand-in lock service: a member of the lock's
// group updates; anyone else learns it is the lock service's permissions, not
// another update. qxhost locks tells a marker file this user cannot read from
// one that is there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/hardening/MarkerNamespace.h"
#include "tests/tools/qxhost/LiveTool.h"
#include "tests/tools/qxhost/QxhostProcess.h"

namespace {

using qxhosttest::LiveTool;
using qxhosttest::QxhostProcess;
using namespace std::chrono_literals;

constexpr uid_t kOther = 65534;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A folder of root's that `group` may write, as the simulated package's boot entry makes it
// (sticky: a member cannot remove root's files).
void GroupFolder(const std::string& path, gid_t group) {
  std::filesystem::create_directories(path);
  ASSERT_EQ(::chown(path.c_str(), 0, group), 0);
  ASSERT_EQ(::chmod(path.c_str(), 03775), 0);
}

class QxhostMarkerMode : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "becoming a second user and mounting need an effective user id of 0";
    if (std::system("unshare -m true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no private mount namespace here";
    host_.Configure("[firmware]\nduration_ms = 0\n");
    ASSERT_FALSE(host_.PackFirmwareFile().empty());
    std::filesystem::create_directories(host_.Path("ns"));
    std::filesystem::create_directories(host_.StateRoot() + "/run");
    GroupFolder(host_.StateRoot() + "/run/qxhost", kOther);
    GroupFolder(host_.StateRoot() + "/var/lib/qxhost", kOther);
  }

  qxhosttest::LiveEnd UpdateAsOtherUser() {
    const std::string scratch = host_.Path("ns");
    const QxhostProcess::ToolsCopy tools = host_.ToolsForAnotherUser();
    LiveTool update(tools.qxhost, {"--plugin", tools.plugin, "update", host_.Path("fw.bin")},
                    {"LD_LIBRARY_PATH=" + tools.loaderPath, "QXSIM_CONFIG=" + host_.Path("sim.ini"),
                     "SYSLATCH_DIR=" + host_.Path("latch"), "QXHOST_ROOT=" + host_.StateRoot(),
                     "DBUS_SYSTEM_BUS_ADDRESS=" + host_.NoBus()},
                    host_.Path("live.err"), [scratch] {
                      return hardening::EnterNamespaceWithMarker(scratch).empty() &&
                             ::setresgid(kOther, kOther, kOther) == 0 && ::setresuid(kOther, kOther, kOther) == 0;
                    });
    std::optional<qxhosttest::LiveEnd> end = update.Wait(20s);
    EXPECT_TRUE(end.has_value());
    return end.value_or(qxhosttest::LiveEnd{});
  }

  // qxhost locks as the other user, with the marker file given `mode` (root's).
  qxhosttest::LiveEnd LocksAsOtherUser(mode_t mode) {
    const std::string scratch = host_.Path("ns");
    const QxhostProcess::ToolsCopy tools = host_.ToolsForAnotherUser();
    LiveTool locks(tools.qxhost, {"--plugin", tools.plugin, "locks"},
                   {"LD_LIBRARY_PATH=" + tools.loaderPath, "QXSIM_CONFIG=" + host_.Path("sim.ini"),
                    "SYSLATCH_DIR=" + host_.Path("latch"), "QXHOST_ROOT=" + host_.StateRoot()},
                   host_.Path("locks.err"), [scratch, mode] {
                     return hardening::EnterNamespaceWithMarker(scratch).empty() &&
                            ::chmod("/etc/qxonic/share/config.cdf", mode) == 0 &&
                            ::setresgid(kOther, kOther, kOther) == 0 && ::setresuid(kOther, kOther, kOther) == 0;
                   });
    std::optional<qxhosttest::LiveEnd> end = locks.Wait(20s);
    EXPECT_TRUE(end.has_value());
    return end.value_or(qxhosttest::LiveEnd{});
  }

  QxhostProcess host_;
};

// The marker counts as there when it opens for reading, for qxhost as for the plug-in.
TEST_F(QxhostMarkerMode, LocksCallsAMarkerFileThisUserCannotReadAbsentOrUnreadable) {
  GroupFolder(host_.Path("latch"), kOther);
  struct Case {
    mode_t mode;
    const char* says;
  };
  for (const Case& row : {Case{0644, " present: updates take the action lock"},
                          Case{0600, " absent or unreadable: updates take no action lock and need root"}}) {
    SCOPED_TRACE(testing::Message() << "mode " << std::oct << row.mode);
    const qxhosttest::LiveEnd end = LocksAsOtherUser(row.mode);
    if (end.exited && end.code == 125) GTEST_SKIP() << "no marker file in a private mount namespace here";
    EXPECT_TRUE(end.exited) << end.code;
    EXPECT_EQ(end.code, 0) << end.err;
    EXPECT_TRUE(Contains(end.out, std::string("marker:  /etc/qxonic/share/config.cdf") + row.says)) << end.out;
  }
}

TEST_F(QxhostMarkerMode, AUserOutsideTheLocksGroupIsToldItIsAPermissionProblem) {
  std::filesystem::create_directories(host_.Path("latch"));  // root's, 0755
  const qxhosttest::LiveEnd end = UpdateAsOtherUser();
  if (end.exited && end.code == 125) GTEST_SKIP() << "no marker file in a private mount namespace here";
  EXPECT_TRUE(end.exited) << end.code;
  EXPECT_EQ(end.code, 5) << end.err;
  EXPECT_TRUE(Contains(end.err, "a permission problem of the lock service")) << end.err;
  EXPECT_TRUE(Contains(end.err, "qxlatch")) << end.err;
  EXPECT_FALSE(Contains(end.err, "nother firmware update is begun or running")) << end.err;
}

// The plug-in refuses such a service before it takes any lock; root learns why.
TEST_F(QxhostMarkerMode, ALockServiceWithoutALockFunctionIsNamedAsSuch) {
  std::filesystem::create_directories(host_.Path("latch"));
  const std::string scratch = host_.Path("ns");
  LiveTool update(QXHOST_PATH, {"--plugin", QXHOST_PLUGIN_PATH, "update", host_.Path("fw.bin")},
                  {"LD_LIBRARY_PATH=" QXHOST_SYSLATCH_NO_REMOVE_DIR ":" QXHOST_SIMULATOR_DIR,
                   "QXSIM_CONFIG=" + host_.Path("sim.ini"), "SYSLATCH_DIR=" + host_.Path("latch"),
                   "QXHOST_ROOT=" + host_.StateRoot(), "DBUS_SYSTEM_BUS_ADDRESS=" + host_.NoBus()},
                  host_.Path("live.err"), [scratch] { return hardening::EnterNamespaceWithMarker(scratch).empty(); });
  std::optional<qxhosttest::LiveEnd> end = update.Wait(20s);
  ASSERT_TRUE(end.has_value());
  if (end->exited && end->code == 125) GTEST_SKIP() << "no marker file in a private mount namespace here";
  EXPECT_TRUE(end->exited) << end->code;
  EXPECT_EQ(end->code, 5) << end->err;
  EXPECT_TRUE(Contains(end->err, "lacks the function RemoveActionLock")) << end->err;
  EXPECT_FALSE(Contains(end->err, "permission problem")) << end->err;
  EXPECT_FALSE(Contains(end->err, "run the update as root")) << end->err;
}

TEST_F(QxhostMarkerMode, AMemberOfTheLocksGroupUpdates) {
  GroupFolder(host_.Path("latch"), kOther);
  const qxhosttest::LiveEnd end = UpdateAsOtherUser();
  if (end.exited && end.code == 125) GTEST_SKIP() << "no marker file in a private mount namespace here";
  EXPECT_TRUE(end.exited) << end.code;
  EXPECT_EQ(end.code, 0) << end.out << end.err;
  EXPECT_TRUE(Contains(end.out, "result:   applied")) << end.out;
  // Only root may touch the machine's reboot flag; the tool's own record is there.
  EXPECT_TRUE(std::filesystem::exists(host_.StateRoot() + "/run/qxhost/reboot-pending"));
  EXPECT_EQ(host_.Run({"status", "--exit-code"}).exitCode, 6);
}

}  // namespace
