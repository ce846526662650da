// qxhost verify across a simulated reboot: the test process enters a private
// mount namespace with /run and /var/lib on tmpfs and the kernel's boot id read
// from a file of the test's; a reboot is a new id and an emptied /run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/PrivateMounts.h"
#include "tests/tools/qxhost/LiveTool.h"
#include "tests/tools/qxhost/MetricsEngines.h"
#include "tests/tools/qxhost/QxhostProcess.h"

namespace {

using qxhosttest::ProcessResult;
using qxhosttest::QxhostProcess;
using namespace std::chrono_literals;

constexpr const char* kFirstBoot = "2c7e91d4-5b3a-4f06-8e12-9d4c6a7b8e01";
constexpr const char* kSecondBoot = "8f3a0b65-c2d1-4e7f-a934-1b5e6d7c8f02";
// Lies under /var/lib, which Reboot leaves alone, so the record outlives the simulated reboot
// while whatever was in /run does not.
constexpr const char* kRecord = "/var/lib/qxhost/update-to-verify.json";
constexpr uid_t kOther = 65534;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Tmpfs(const char* where) {
  return ::mount("tmpfs", where, "tmpfs", 0, "mode=0755") == 0 ? "" : std::string("tmpfs on ") + where + " failed";
}

class QxhostVerify : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs an effective user id of 0";
    if (const std::string failed = qxtest::EnterPrivateMountNamespace(); !failed.empty())
      GTEST_SKIP() << "no private mount namespace here: " << failed;
    // Only after the private namespace is entered, since a mount made earlier would cover the
    // machine's own /run and /var/lib.
    ASSERT_EQ(Tmpfs("/run"), "");
    ASSERT_EQ(Tmpfs("/var/lib"), "");
    Boot(kFirstBoot);
    // An earlier test of this process bound a file that is gone now.
    while (::umount2(qxtest::kBootIdPath, MNT_DETACH) == 0) {
    }
    ASSERT_EQ(qxtest::BindBootId(host_.Path("boot_id")), "");
    host_.SetEnv("QXHOST_ROOT", "");  // the machine's own folders, which are this namespace's tmpfs
    Configure("");
  }

  void Configure(const std::string& afterReboot) {
    std::string ini = "[simulator]\nstate_file = " + host_.Path("controller.state") + "\n[firmware]\nduration_ms = 0\n";
    if (!afterReboot.empty()) ini += "after_reboot = " + afterReboot + "\n";
    host_.Configure(ini);
  }
  // Truncates the file in place instead of replacing it: a bind mount stays with the inode, so a
  // new file under the same name would not be seen through it.
  void Boot(const std::string& id) const { std::ofstream(host_.Path("boot_id"), std::ios::trunc) << id << "\n"; }
  void Reboot() const {
    Boot(kSecondBoot);
    // The new tmpfs is stacked on the old one and hides its contents, which is how /run comes up
    // empty without anything being deleted.
    ASSERT_EQ(Tmpfs("/run"), "");
  }
  void Update() const {
    const std::string file = host_.PackFirmwareFile();
    ASSERT_FALSE(file.empty());
    const ProcessResult updated = host_.Run({"update", file});
    ASSERT_EQ(updated.exitCode, 0) << updated.out << updated.err;
  }
  std::string Metrics() const { return host_.Run({"metrics"}).out; }

  QxhostProcess host_;
};

struct VerifyCase {
  const char* name;
  const char* afterReboot;
  // What verify exits with once the reboot is over: 0 when the controller runs the expected
  // version, 5 when it runs another.
  int exitCode;
  const char* said;
  // The whole metric line without its newlines; the test adds one on each side, so that "verified
  // 1" cannot match a line ending in 10.
  const char* metric;
  int statusCode;  // status --exit-code after the verdict
};

constexpr VerifyCase kCases[] = {
    {"default", "", 0, "\"outcome\": \"verified\"", "qxcntsae_last_update_verified 1", 0},
    {"keep_old", "keep_old", 5, "not applied: expected 21.8.1f1, the controller runs 21.8.0f158",
     "qxcntsae_last_update_verified 0", 5},
};

// In each row the record is asked about three times: before the reboot verify exits 6 and leaves
// it, after the reboot the first verify judges and removes it, and the next finds nothing.
TEST_F(QxhostVerify, WaitsForTheRebootThenJudgesWhatTheControllerRuns) {
  for (const VerifyCase& row : kCases) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(host_.Path("controller.state"));
    // The row before ended on the second boot id. Without going back to the first, the update
    // would be recorded under the second, and Reboot would write the same id again, leaving no
    // change of boot to notice.
    Boot(kFirstBoot);
    Configure(row.afterReboot);
    Update();

    const ProcessResult before = host_.Run({"verify"});
    EXPECT_EQ(before.exitCode, 6) << before.out << before.err;
    EXPECT_TRUE(Contains(before.out, "result:   waiting for the reboot")) << before.out;
    EXPECT_TRUE(Contains(host_.Run({"status"}).out, "verify:   waiting for the reboot"));

    Reboot();
    const ProcessResult awaiting = host_.Run({"status", "--exit-code"});
    EXPECT_EQ(awaiting.exitCode, 0) << awaiting.out << awaiting.err;
    EXPECT_TRUE(Contains(awaiting.out, "update awaits verification")) << awaiting.out;

    const ProcessResult after = host_.Run({"--json", "verify"});
    EXPECT_EQ(after.exitCode, row.exitCode) << after.out << after.err;
    const nlohmann::json document = after.Json();
    EXPECT_EQ(document.value("recorded", false), true) << after.out;
    EXPECT_TRUE(Contains(after.out, row.said)) << after.out;
    EXPECT_TRUE(Contains(host_.Run({"verify"}).out, "result:   nothing to verify")) << "the verdict took the record";
    const ProcessResult text = host_.Run({"history"});
    EXPECT_TRUE(Contains(text.out, "verify")) << text.out;
    EXPECT_FALSE(std::filesystem::exists(kRecord));

    const ProcessResult history = host_.Run({"--json", "history"});
    const nlohmann::json runs = history.Json().value("runs", nlohmann::json::array());
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.back().value("command", ""), "verify");
    EXPECT_EQ(runs.back().value("result", ""), row.exitCode == 0 ? "verified" : "not applied");
    EXPECT_EQ(runs.back().value("sha256", "").size(), 64U);
    // The update's own verdict travels with the record: no key is trusted here.
    const nlohmann::json signature = runs.back().value("signature", nlohmann::json());
    EXPECT_EQ(signature.value("verdict", ""), "not checked") << signature;
    // The last entry is the verify that judged, and the one before it is the update's. That
    // position holds only while the waiting verify and the one with nothing to verify add no
    // entries of their own.
    EXPECT_EQ(signature, runs[runs.size() - 2].value("signature", nlohmann::json())) << "not the update's verdict";
    EXPECT_EQ(runs.back().value("written_boot_id", ""), kFirstBoot);

    const std::string metrics = Metrics();
    EXPECT_TRUE(Contains(metrics, std::string("\n") + row.metric + "\n")) << metrics;
    EXPECT_TRUE(Contains(metrics, "\nqxcntsae_last_update_verified_timestamp_seconds ")) << metrics;
    const qxhosttest::PromtoolVerdict promtool = qxhosttest::CheckWithPromtool(metrics, host_.Path(""));
    EXPECT_TRUE(promtool.accepted) << promtool.output;
    const ProcessResult status = host_.Run({"status", "--exit-code"});
    EXPECT_EQ(status.exitCode, row.statusCode) << status.out;
    EXPECT_TRUE(Contains(status.out, row.exitCode == 0 ? "verified: verified" : "verified: not applied")) << status.out;
  }
  EXPECT_TRUE(Contains(host_.Run({"verify"}).out, "result:   nothing to verify"));
}

TEST_F(QxhostVerify, NothingVerifiedExportsNoVerdict) {
  const ProcessResult none = host_.Run({"verify"});
  EXPECT_EQ(none.exitCode, 0) << none.err;
  EXPECT_TRUE(Contains(none.out, "result:   nothing to verify")) << none.out;
  // Leaves a record but no verdict; the metric must be absent here, not 0, because 0 is what a
  // failed verification exports.
  Update();
  EXPECT_FALSE(Contains(Metrics(), "qxcntsae_last_update_verified")) << "an update alone is no verdict";
}

// Held as a running update holds it: verify waits its turn rather than judge under it.
TEST_F(QxhostVerify, WaitsForARunningUpdate) {
  Update();
  Reboot();
  // Reboot has just emptied /run, so the lock's folder is gone and open would fail without it.
  std::filesystem::create_directories("/run/qxhost");
  const int lock = ::open("/run/qxhost/update.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0660);
  ASSERT_GE(lock, 0);
  // Zeroed start and length make the lock cover the whole file, however long it grows, and an open
  // file description lock requires l_pid to be 0.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  // The lock belongs to this open file description, so it conflicts with one that qxhost takes
  // through its own open. O_CLOEXEC keeps a started program from holding the descriptor, so the
  // close below releases the lock.
  ASSERT_EQ(::fcntl(lock, F_OFD_SETLK, &whole), 0);
  const ProcessResult busy = host_.Run({"verify"});
  EXPECT_EQ(busy.exitCode, 7) << busy.out << busy.err;
  ::close(lock);
  EXPECT_TRUE(std::filesystem::exists(kRecord));
  EXPECT_EQ(host_.Run({"verify"}).exitCode, 0);
}

TEST_F(QxhostVerify, AControllerThatCannotBeReadKeepsTheRecordForTheNextTry) {
  Update();
  Reboot();
  // Points the loader away from the simulator's directory, so that reading the controller fails
  // while the record itself is whole.
  host_.SetLoaderPath(host_.Path("no-libraries"));
  const ProcessResult unread = host_.Run({"verify"});
  EXPECT_NE(unread.exitCode, 0);
  EXPECT_NE(unread.exitCode, 6);
  EXPECT_TRUE(Contains(unread.err, "stays recorded")) << unread.err;
  EXPECT_TRUE(std::filesystem::exists(kRecord));
  host_.SetLoaderPath(QXHOST_SIMULATOR_DIR);
  EXPECT_EQ(host_.Run({"verify"}).exitCode, 0);
}

struct RecordCase {
  const char* name;
  const char* text;  // nullptr: a FIFO
  int exitCode;
  const char* said;
};

// A record that cannot be read as a whole gives 8, as does one that is not a regular file; the
// third row is read whole, gets as far as looking up its item and gives 4.
constexpr RecordCase kRecords[] = {
    {"torn", "{\"item\":\"QX", 8, "is not a whole record"},
    {"a field missing", "{\"item\":\"x\",\"file\":\"f\",\"target_version\":\"1\"}\n", 8, "is not a whole record"},
    {"another item",
     "{\"item\":\"no-such-item\",\"file\":\"fw.bin\",\"sha256\":\"\",\"version_before\":\"1\",\"target_version\":\"2\","
     "\"signature\":{\"verdict\":\"not checked\"},"
     "\"written\":1,\"boot_id\":\"00000000-0000-0000-0000-000000000000\"}\n",
     4, "which this machine does not report"},
    {"a FIFO", nullptr, 8, "is not a regular file"},
};

TEST_F(QxhostVerify, ARecordOfAnotherItemOrTornIsKeptAndNeverVerified) {
  for (const RecordCase& row : kRecords) {
    SCOPED_TRACE(row.name);
    std::filesystem::create_directories("/var/lib/qxhost");
    // Each run keeps the record, so the row before has left its file; mkfifo fails on a name that
    // exists.
    std::filesystem::remove(kRecord);
    if (row.text != nullptr) {
      std::ofstream(kRecord) << row.text;
    } else {
      // Opening a FIFO to read normally blocks until a writer comes, so a verify that did not
      // check the file's type could hang here.
      ASSERT_EQ(::mkfifo(kRecord, 0644), 0);
    }
    const ProcessResult verify = host_.Run({"verify"});
    EXPECT_EQ(verify.exitCode, row.exitCode) << verify.out << verify.err;
    EXPECT_TRUE(Contains(verify.err, row.said)) << verify.err;
    EXPECT_FALSE(Contains(verify.out, "verified")) << verify.out;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(kRecord))) << "kept for inspection";
    EXPECT_FALSE(Contains(host_.Run({"history"}).out, "verify"));
  }
}

// Anyone may ask; only who may write the records moves the verdict into the history.
TEST_F(QxhostVerify, AnotherUserReadsTheVerdict) {
  Update();
  Reboot();
  const QxhostProcess::ToolsCopy tools = host_.ToolsForAnotherUser();
  // The update ran as root, and the mode it left may shut others out, while the other user's
  // qxhost has to read the simulated controller's state.
  ASSERT_EQ(::chmod(host_.Path("controller.state").c_str(), 0644), 0);
  // The hook at the end drops the group ids before the user ids, since a process that has given up
  // uid 0 may no longer change its groups freely.
  qxhosttest::LiveTool verify(
      tools.qxhost, {"--plugin", tools.plugin, "verify"},
      {"LD_LIBRARY_PATH=" + tools.loaderPath, "QXSIM_CONFIG=" + host_.Path("sim.ini"),
       "QXHOST_ROOT=", "DBUS_SYSTEM_BUS_ADDRESS=" + host_.NoBus()},
      host_.Path("other.err"),
      [] { return ::setresgid(kOther, kOther, kOther) == 0 && ::setresuid(kOther, kOther, kOther) == 0; });
  const std::optional<qxhosttest::LiveEnd> end = verify.Wait(20s);
  ASSERT_TRUE(end.has_value());
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->code, 0) << end->out << end->err;
  EXPECT_TRUE(Contains(end->out, "result:   verified")) << end->out;
  EXPECT_TRUE(std::filesystem::exists(kRecord)) << "the boot service, as root, still records it";
  const ProcessResult root = host_.Run({"verify"});
  EXPECT_EQ(root.exitCode, 0) << root.err;
  EXPECT_FALSE(std::filesystem::exists(kRecord));
}

}  // namespace
