// What qxhost tells the system's log, caught by sockets the test owns: the
// tool runs in a mount namespace whose /run/systemd/journal/socket and /dev/log
// are the test's, once with a journal and once without one (syslog then).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "tests/tools/qxhost/LiveTool.h"
#include "tests/tools/qxhost/LogSockets.h"
#include "tests/tools/qxhost/QxhostProcess.h"

namespace {

using qxhosttest::Datagrams;
using qxhosttest::JournalFields;
using qxhosttest::Listen;
using qxhosttest::LiveTool;
using qxhosttest::ProcessResult;
using qxhosttest::QxhostProcess;
using namespace std::chrono_literals;

constexpr const char kUpdateStarted[] = "fc026a984d1d4eeeb7abb9f37f739d0f";
constexpr const char kUpdateEnded[] = "25b5c73bdf0742f5b2cac14bae5da6b8";
// The devices kept reachable in the tool's /dev, which is otherwise replaced by the test's folder.
constexpr const char* kDevices[] = {"null", "zero", "random", "urandom", "full"};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The parameter says whether a journal socket exists: true for a system with a journal, false for
// one where only /dev/log listens.
class QxhostSystemLog : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs an effective user id of 0";
    // Tries the namespace in a separate process, so a system that forbids it gives a skip and the
    // test process stays in its own namespace.
    if (std::system("unshare -m true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no private mount namespace here";
    host_.Configure("[firmware]\nduration_ms = 0\n");
    ASSERT_FALSE(host_.PackFirmwareFile().empty());
    syslog_ = Listen(host_.Path("dev/log"));
    ASSERT_GE(syslog_, 0) << std::strerror(errno);
    // Needed without a journal too, because EnterNamespace() binds this folder over /run. Left
    // empty, it is what makes the journal's socket missing for the tool.
    std::filesystem::create_directories(host_.Path("run"));
    if (GetParam()) {
      journal_ = Listen(host_.Path("run/systemd/journal/socket"));
      ASSERT_GE(journal_, 0) << std::strerror(errno);
    }
    // Empty files to serve as mount points: a device can be bound only onto a file that already
    // exists.
    for (const char* device : kDevices) std::ofstream(host_.Path(std::string("dev/") + device));
  }
  void TearDown() override {
    // A skipped or failed SetUp() still ends here, so a descriptor that was never opened is told
    // by its -1.
    if (syslog_ >= 0) ::close(syslog_);
    if (journal_ >= 0) ::close(journal_);
  }

  // In the child: this folder's run/ becomes /run and its dev/ (the devices
  // bound in, the test's log socket beside them) becomes /dev.
  bool EnterNamespace() const {
    if (::unshare(CLONE_NEWNS) != 0) return false;
    // Has to come before the other mounts. Where / is shared, they would otherwise spread to the
    // machine's own namespace and cover its /dev and /run.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    // The devices are bound while /dev is still the real one; once it is covered, their sources
    // can no longer be reached by these names.
    for (const char* device : kDevices) {
      const std::string own = host_.Path(std::string("dev/") + device);
      if (::mount((std::string("/dev/") + device).c_str(), own.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    }
    // MS_REC takes the five device mounts below dev/ along; without it the tool would see the
    // empty files instead. run/ has no mounts below it and needs no such flag.
    return ::mount(host_.Path("dev").c_str(), "/dev", nullptr, MS_BIND | MS_REC, nullptr) == 0 &&
           ::mount(host_.Path("run").c_str(), "/run", nullptr, MS_BIND, nullptr) == 0;
  }

  QxhostProcess host_;
  int syslog_ = -1;
  int journal_ = -1;
};

TEST_P(QxhostSystemLog, EachStartAndOutcomeReachesTheJournalOrElseSyslog) {
  const bool journal = GetParam();
  // The mounts must be made in the child before the tool starts, so EnterNamespace() is handed
  // over as a step to run there, and the environment is spelled out in full.
  LiveTool update(QXHOST_PATH, {"--plugin", QXHOST_PLUGIN_PATH, "update", host_.Path("fw.bin")},
                  {"LD_LIBRARY_PATH=" QXHOST_SIMULATOR_DIR, "QXSIM_CONFIG=" + host_.Path("sim.ini"),
                   "SYSLATCH_DIR=" + host_.Path("latch"), "QXHOST_ROOT=" + host_.StateRoot(),
                   "DBUS_SYSTEM_BUS_ADDRESS=" + host_.NoBus()},
                  host_.Path("live.err"), [this] { return EnterNamespace(); });
  const std::optional<qxhosttest::LiveEnd> end = update.Wait(20s);
  // No value means the tool was still running after 20 seconds; only then may the exit status be
  // looked at.
  ASSERT_TRUE(end.has_value());
  ASSERT_TRUE(end->exited && end->code == 0) << end->code << "\n" << end->err;

  const std::vector<std::string> syslogged = Datagrams(syslog_);
  if (journal) {
    // With a journal present, syslog must get nothing, or each event would be logged twice.
    // front() is evaluated only when the expectation fails, and then the list is not empty.
    EXPECT_TRUE(syslogged.empty()) << syslogged.front();
    const std::vector<std::string> sent = Datagrams(journal_);
    // Exactly two messages, the start before the end; the fields below are read by that position.
    ASSERT_EQ(sent.size(), 2u);
    const std::map<std::string, std::string> started = JournalFields(sent[0]);
    const std::map<std::string, std::string> ended = JournalFields(sent[1]);
    EXPECT_EQ(started.at("MESSAGE_ID"), kUpdateStarted);
    EXPECT_EQ(ended.at("MESSAGE_ID"), kUpdateEnded);
    EXPECT_EQ(ended.at("SYSLOG_IDENTIFIER"), "qxhost");
    EXPECT_EQ(ended.at("QXHOST_ITEM"), "275aa763-ed7c-4e55-8df9-89dab3868dd6");
    EXPECT_EQ(ended.at("QXHOST_FILE"), host_.Path("fw.bin"));
    EXPECT_EQ(ended.at("QXHOST_FILE_VERSION"), "21.8.1f1");
    EXPECT_EQ(ended.at("QXHOST_INSTALLED_VERSION"), "21.8.0f158");
    EXPECT_EQ(ended.at("QXHOST_RESULT"), "applied");
    EXPECT_EQ(ended.at("QXHOST_HRESULT"), "0x00000000");
    EXPECT_EQ(ended.at("QXHOST_HRESULT_NAME"), "S_OK");
    // The time taken differs from run to run, so only a number that is not negative is asked for;
    // stod throws on text that is no number.
    EXPECT_GE(std::stod(ended.at("QXHOST_DURATION_SECONDS")), 0.0);
    EXPECT_TRUE(Contains(ended.at("MESSAGE"), "applied"));
  } else {
    // Syslog has no separate fields, so the same facts are looked for as NAME=value inside the
    // text of each of the two lines.
    ASSERT_EQ(syslogged.size(), 2u);
    EXPECT_TRUE(Contains(syslogged[0], "qxhost[")) << syslogged[0];
    EXPECT_TRUE(Contains(syslogged[0], std::string("MESSAGE_ID=") + kUpdateStarted)) << syslogged[0];
    EXPECT_TRUE(Contains(syslogged[1], std::string("MESSAGE_ID=") + kUpdateEnded)) << syslogged[1];
    EXPECT_TRUE(Contains(syslogged[1], "QXHOST_RESULT=applied")) << syslogged[1];
    EXPECT_TRUE(Contains(syslogged[1], "QXHOST_FILE_VERSION=21.8.1f1")) << syslogged[1];
    EXPECT_TRUE(Contains(syslogged[1], "QXHOST_HRESULT_NAME=S_OK")) << syslogged[1];
  }
}

// The names replace the index in the test's name, so a failure tells at once which of the two logs
// was in use.
INSTANTIATE_TEST_SUITE_P(Log, QxhostSystemLog, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Journal" : "SyslogWithoutJournal"; });

}  // namespace
