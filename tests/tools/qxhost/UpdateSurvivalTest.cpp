// qxhost update as a real process against the simulated controller, in the
// surroundings an operator's machine has: signals and a closed terminal during
// the write, a second updater, a status from another shell, kill -9, a pending
// reboot, and the history of it all.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/PrivateMounts.h"
#include "tests/tools/qxhost/LiveTool.h"
#include "tests/tools/qxhost/QxhostProcess.h"

namespace {

using qxhosttest::LiveEnd;
using qxhosttest::LiveTool;
using qxhosttest::ProcessResult;
using qxhosttest::QxhostProcess;
using qxhosttest::ReadFile;
using qxhosttest::WaitUntil;
using namespace std::chrono_literals;

// Exit statuses of qxhost. A held update lock gives kBusy, even with --force; an update attempted
// while a reboot is pending gives kRefused; kRebootPending comes from status with --exit-code.
constexpr int kBusy = 7;
constexpr int kRebootPending = 6;
constexpr int kRefused = 5;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Most tests here follow one order: Start launches qxhost, AwaitWriting returns once its lock
// record shows the write, the test then disturbs it, LetTheWriteEnd removes the hold file, and End
// collects the outcome. The hold file exists from SetUp on, so a test that forgets to remove it
// waits until End gives up. Tests that need no held write call Configure again without hold_file.
class QxhostSurvival : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0 && access("/etc/qxonic/share/config.cdf", F_OK) != 0) {
      GTEST_SKIP() << "updates need root without the marker file";
    }
    // The write lasts until the test lets it end, however slow the machine.
    std::ofstream(HoldFile()) << "held\n";
    ASSERT_TRUE(std::filesystem::exists(HoldFile())) << "without it no write waits for the test";
    // With a duration of 0 the hold file alone decides how long a write lasts.
    host_.Configure("[firmware]\nduration_ms = 0\nhold_file = " + HoldFile() + "\n");
    host_.SetEnv("SYSLATCH_DIR", host_.Path("latch"));
    file_ = host_.PackFirmwareFile();
    ASSERT_FALSE(file_.empty());
  }

  // The order of the entries matters: the test with another user replaces entry 0 and takes
  // entries 1 to 3 by index.
  std::vector<std::string> Env() const {
    return {"LD_LIBRARY_PATH=" QXHOST_SIMULATOR_DIR, "QXSIM_CONFIG=" + host_.Path("sim.ini"),
            "SYSLATCH_DIR=" + host_.Path("latch"), "QXHOST_ROOT=" + host_.StateRoot()};
  }

  // The plug-in option goes in front of the subcommand. Without a bus argument qxhost gets an
  // address from NoBus, so it does not reach the machine's real system bus. Its error stream lands
  // in live.err, which the tests read while it runs.
  std::unique_ptr<LiveTool> Start(std::vector<std::string> args, const std::string& bus = "") {
    args.insert(args.begin(), {"--plugin", QXHOST_PLUGIN_PATH});
    std::vector<std::string> env = Env();
    env.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + (bus.empty() ? host_.NoBus() : bus));
    return std::make_unique<LiveTool>(QXHOST_PATH, args, env, host_.Path("live.err"));
  }

  std::string HoldFile() const { return host_.Path("hold"); }
  void LetTheWriteEnd() const { std::filesystem::remove(HoldFile()); }

  std::string LockText() const { return ReadFile(host_.StateRoot() + "/run/qxhost/update.lock"); }

  // The controller is being written once the holder has said so in its record.
  bool AwaitWriting(LiveTool& tool) {
    // Reading the lock record instead of the tool's output works in JSON and text mode alike.
    // State -2 is the running one. On a timeout the failure is recorded here, and callers still
    // have to assert the result so that they do not go on without a write.
    const bool writing = WaitUntil([&] { return Contains(LockText(), "\"state\":-2"); }, 15s);
    EXPECT_TRUE(writing) << "no write began: " << ReadFile(host_.Path("live.err"));
    (void)tool;
    return writing;
  }

  LiveEnd End(LiveTool& tool) {
    // Call this after the write was let go or the process was signalled; a held write would use up
    // the 20 seconds. When nothing ended, the failure is recorded and a default LiveEnd lets the
    // caller's checks go on.
    std::optional<LiveEnd> end = tool.Wait(20s);
    EXPECT_TRUE(end.has_value()) << "qxhost did not end";
    return end.value_or(LiveEnd{});
  }

  // A separate qxhost process reads the history back, so the tests see what was stored and not
  // what the updater remembers. Runs are listed oldest first, which makes back() the latest.
  nlohmann::json History() {
    const ProcessResult run = host_.Run({"--json", "history"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.Json();
  }

  QxhostProcess host_;
  std::string file_;
};

struct SignalCase {
  int number;
  const char* name;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SignalCase. Failures then show the signal's name instead of its raw bytes.
void PrintTo(const SignalCase& signal, std::ostream* out) { *out << signal.name; }

class QxhostSurvivesSignal : public QxhostSurvival, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(QxhostSurvivesSignal, TheWriteCompletesAndTheOutcomeIsReportedInFull) {
  const SignalCase signal = GetParam();
  std::unique_ptr<LiveTool> update = Start({"--json", "update", file_});
  ASSERT_TRUE(AwaitWriting(*update));
  update->Signal(signal.number);
  // Standard signals do not queue, so the two may arrive as one or as two. The note has to appear
  // once in either case.
  update->Signal(signal.number);  // a second one changes nothing
  const std::string note = std::string(signal.name) + " received, but a firmware write cannot be stopped";
  // Waiting for the note before the write is let go makes sure that the signal was handled during
  // the write and not after it.
  EXPECT_TRUE(WaitUntil([&] { return Contains(ReadFile(host_.Path("live.err")), note); }, 10s));
  LetTheWriteEnd();
  const LiveEnd end = End(*update);
  ASSERT_TRUE(end.exited) << "ended by signal " << end.code << "\n" << end.err;
  EXPECT_EQ(end.code, 0) << end.err;
  const nlohmann::json body = nlohmann::json::parse(end.out, nullptr, false);
  EXPECT_EQ(body.value("outcome", ""), "applied") << end.out;
  EXPECT_EQ(body.value("reboot_required", false), true) << end.out;
  EXPECT_TRUE(Contains(end.err, note)) << end.err;
  // First and last position being equal means one occurrence. They are also equal when the text is
  // absent, so the Contains check above is needed with it. Other tests below use the same pair.
  EXPECT_EQ(end.err.find(note), end.err.rfind(note)) << "said more than once:\n" << end.err;
  EXPECT_EQ(History()["runs"].back().value("result", ""), "applied");
}

// SIGTSTP would by default stop the process, not end it; a qxhost that did not handle it would
// hang until End gives up. The lambda turns the signal's name into the test's name, which must be
// unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(Signals, QxhostSurvivesSignal,
                         ::testing::Values(SignalCase{SIGTERM, "SIGTERM"}, SignalCase{SIGHUP, "SIGHUP"},
                                           SignalCase{SIGQUIT, "SIGQUIT"}, SignalCase{SIGINT, "SIGINT"},
                                           SignalCase{SIGTSTP, "SIGTSTP"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The outcome's records come after the write: a signal then waits for them too.
TEST_F(QxhostSurvival, ASignalAsTheWriteEndsIsToldAfterTheOutcomeIsRecorded) {
  std::unique_ptr<LiveTool> update = Start({"update", file_});
  ASSERT_TRUE(AwaitWriting(*update));
  // The whole line has to be out before the pipe is filled. Otherwise qxhost could block on this
  // line instead of the one that follows the write.
  ASSERT_TRUE(WaitUntil([&] { return Contains(update->OutputSoFar(), "do not power off\n"); }, 15s))
      << update->OutputSoFar();
  // qxhost then stops at the line that says the controller has finished, until the test reads on.
  update->FillOutput();
  LetTheWriteEnd();
  // The kernel file starts with the system call's number and its arguments. On x86-64, 1 is write
  // and 0x1 is the descriptor, so this prefix means that qxhost is blocked writing to standard
  // output.
  const bool stopped = WaitUntil([&] { return update->SystemCall().rfind("1 0x1 ", 0) == 0; }, 15s);
  if (!stopped && update->SystemCall().empty()) GTEST_SKIP() << "/proc/PID/syscall cannot be read here";
  ASSERT_TRUE(stopped) << update->SystemCall() << ReadFile(host_.Path("live.err"));
  // The write is over at this point, but the result line and the records are still to come. A
  // handler that went back to the default too early would lose them here.
  update->Signal(SIGTERM);

  const LiveEnd end = End(*update);
  ASSERT_TRUE(end.exited) << "ended by signal " << end.code << "\n" << end.err;
  EXPECT_EQ(end.code, 0) << end.err;
  EXPECT_TRUE(Contains(end.out, "result:   applied")) << end.out;
  EXPECT_TRUE(Contains(end.err, "SIGTERM received, but a firmware write cannot be stopped")) << end.err;
  // Three traces of the outcome have to exist in spite of the signal: this file, the history
  // entry, and the refusal of another update.
  EXPECT_TRUE(std::filesystem::exists(host_.StateRoot() + "/run/qxhost/reboot-pending"));
  EXPECT_EQ(History()["runs"].back().value("result", ""), "applied");
  EXPECT_EQ(host_.Run({"update", file_}).exitCode, kRefused) << "the pending reboot was not recorded";
}

// A full /run: a tmpfs with one page free, and a lock record of exactly a page,
// which the first state it records makes one byte longer than fits. qxhost runs
// as pid 1 of its own pid namespace, so a first run tells the record's length.
TEST_F(QxhostSurvival, ALockRecordThatCannotBeRewrittenLeavesTheWriteSupervisedToItsOutcome) {
  // The marker file that lets the other tests run without root does not help here, since mounting
  // checks the real privilege.
  if (geteuid() != 0) GTEST_SKIP() << "mounting needs an effective user id of 0";
  const std::string run = host_.StateRoot() + "/run";
  std::filesystem::create_directories(run);
  std::vector<std::string> env = Env();
  env.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + host_.NoBus());
  // The option --kill-child makes unshare fork and ties the child's life to its own, so killing
  // unshare also ends the qxhost inside. As pid 1 in both runs, qxhost writes a pid of the same
  // length into its record.
  const auto asPidOne = [](const std::string& file) {
    return std::vector<std::string>{"--pid", "--kill-child", QXHOST_PATH, "--plugin", QXHOST_PLUGIN_PATH,
                                    "--json", "update",      file};
  };
  const std::size_t page = 4096;
  const std::string shortName = host_.Path("fw.bin");
  std::size_t writingLength = 0;  // the record's length in state -2, one more than in state 0
  {
    LiveTool probe("/usr/bin/unshare", asPidOne(shortName), env, host_.Path("probe.err"));
    const bool writing = WaitUntil([&] { return Contains(LockText(), "\"state\":-2"); }, 15s);
    // A message from unshare itself means that the system refused the namespace, which is a reason
    // to skip and not a failure of qxhost.
    if (!writing && Contains(ReadFile(host_.Path("probe.err")), "unshare")) {
      GTEST_SKIP() << "no pid namespace here: " << ReadFile(host_.Path("probe.err"));
    }
    ASSERT_TRUE(writing) << ReadFile(host_.Path("probe.err"));
    writingLength = LockText().size();
    probe.Signal(SIGKILL);  // its child with it
    // Waiting for the end keeps the probe from still running when the real update starts with the
    // same state directory.
    End(probe);
  }
  // The subtraction below is unsigned; a record longer than a page would make it wrap to a huge
  // count of slashes.
  ASSERT_LT(writingLength, page);
  // Repeated slashes name the same file.
  const std::size_t slash = shortName.rfind('/');
  // If the record has 300 bytes in state -2, it has 299 in state 0. Then 4096 - 299 = 3797 slashes
  // are added, the path and with it the record grow by as many bytes, and state 0 fills the page
  // exactly. State -2 then needs 4097 bytes, one more than the page holds.
  const std::string file =
      shortName.substr(0, slash) + std::string(page - (writingLength - 1), '/') + shortName.substr(slash);
  ASSERT_EQ(writingLength - 1 + file.size() - shortName.size(), page);

  LiveTool update("/usr/bin/unshare", asPidOne(file), env, host_.Path("live.err"), [run, page] {
                    // The mount namespace comes first, so the tmpfs is seen by this child and its
                    // descendants but not by the test. LockText would therefore read the directory
                    // underneath, which is why the test follows the error stream from here on.
                    if (!qxtest::EnterPrivateMountNamespace().empty()) return false;
                    if (::mount("tmpfs", run.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) return false;
                    const int filler = ::open((run + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
                    const std::string chunk(page, 'x');
                    off_t size = 0;
                    while (::write(filler, chunk.data(), chunk.size()) == static_cast<ssize_t>(page)) size += page;
                    // Whole pages were written until one no longer fit, and cutting the last one
                    // off leaves exactly one page free. If the filler could not be opened, no
                    // write succeeds, size stays 0 and the setup reports failure.
                    return size > 0 && ::ftruncate(filler, size - static_cast<off_t>(page)) == 0 && ::close(filler) == 0;
                  });
  const std::string err = host_.Path("live.err");
  // This message is the sign that the planned shortage happened. Without waiting for it, the write
  // could be let go before the record failed.
  const bool told = WaitUntil([&] { return Contains(ReadFile(err), "could not be rewritten"); }, 15s);
  if (!told && Contains(ReadFile(err), "unshare")) GTEST_SKIP() << "no pid or mount namespace here: " << ReadFile(err);
  ASSERT_TRUE(told) << ReadFile(err);

  // Still held: a second updater in the same /run is busy.
  const std::string mounts = "/proc/" + std::to_string(update.Pid()) + "/ns/mnt";
  // The second updater has to join the first one's mount namespace, or it would look at a
  // different run directory and find another lock file. Its --force does not get it past the lock.
  LiveTool second(QXHOST_PATH, {"--plugin", QXHOST_PLUGIN_PATH, "update", file_, "--force"}, env,
                  host_.Path("second.err"), [mounts] {
                    const int ns = ::open(mounts.c_str(), O_RDONLY | O_CLOEXEC);
                    return ns >= 0 && ::setns(ns, CLONE_NEWNS) == 0;
                  });
  const LiveEnd busy = End(second);
  EXPECT_EQ(busy.code, kBusy) << busy.err;

  LetTheWriteEnd();
  const LiveEnd end = End(update);
  ASSERT_TRUE(end.exited) << "ended by signal " << end.code << "\n" << end.err;
  // A record that cannot be rewritten does not count against the update: the firmware was applied,
  // so the status is 0.
  EXPECT_EQ(end.code, 0) << end.out << end.err;
  const nlohmann::json body = nlohmann::json::parse(end.out, nullptr, false);
  EXPECT_EQ(body.value("outcome", ""), "applied") << end.out;
  EXPECT_TRUE(Contains(end.err, "still holds its update lock")) << end.err;
  // The warning about the lock record is given once for the whole run.
  EXPECT_EQ(end.err.find("could not be rewritten"), end.err.rfind("could not be rewritten")) << end.err;
  // The reboot records belong under the same full run directory, so they are affected as well, and
  // the operator has to be told.
  EXPECT_TRUE(Contains(end.err, "the pending reboot could not be recorded everywhere")) << end.err;
  EXPECT_FALSE(Contains(end.err, "plug-in or the controller driver")) << end.err;
  // The history is kept under var/lib, outside the tmpfs, so it can be written during the shortage
  // and read from the test's own namespace.
  EXPECT_EQ(History()["runs"].back().value("result", ""), "applied");
}

TEST_F(QxhostSurvival, AClosedStandardOutputDuringTheWriteLeavesTheUpdateRunning) {
  std::unique_ptr<LiveTool> update = Start({"update", file_});
  ASSERT_TRUE(AwaitWriting(*update));
  update->CloseOutput();  // the phase and result lines that follow meet EPIPE
  LetTheWriteEnd();
  const LiveEnd end = End(*update);
  ASSERT_TRUE(end.exited) << "ended by signal " << end.code << "\n" << end.err;
  // Applied, but the report never reached its reader: the file-error exit status.
  EXPECT_EQ(end.code, 8) << end.err;
  EXPECT_TRUE(Contains(end.err, "standard output is closed")) << end.err;
  // The exit status tells that the report failed, while the history tells what happened to the
  // firmware; the two must not be mixed up.
  EXPECT_EQ(History()["runs"].back().value("result", ""), "applied");
}

TEST_F(QxhostSurvival, ASecondUpdaterIsBusyWhileStatusAndLocksShowTheRunningUpdate) {
  std::unique_ptr<LiveTool> first = Start({"update", file_});
  ASSERT_TRUE(AwaitWriting(*first));
  const std::string pid = std::to_string(first->Pid());

  // Both commands take the same lock, and --force overrides it for neither. The refusal has to
  // name the holder so that the operator can find it.
  for (const std::vector<std::string>& second :
       {std::vector<std::string>{"update", file_, "--force"}, std::vector<std::string>{"selftest", "--force"}}) {
    SCOPED_TRACE(second.front());
    const ProcessResult refused = host_.Run(second);
    EXPECT_EQ(refused.exitCode, kBusy) << refused.out << refused.err;
    EXPECT_TRUE(Contains(refused.err, "held by pid " + pid)) << refused.err;
    EXPECT_TRUE(Contains(refused.err, "since ")) << refused.err;
  }

  // Unlike the two commands above, status succeeds while the lock is held, so a second shell can
  // follow a running write.
  const ProcessResult status = host_.Run({"--json", "status"});
  EXPECT_EQ(status.exitCode, 0) << status.err;
  const nlohmann::json lock = status.Json()["update_lock"];
  EXPECT_EQ(lock.value("holding", ""), "held") << lock.dump();
  EXPECT_EQ(lock.value("pid", 0LL), first->Pid());
  EXPECT_EQ(lock.value("file", ""), file_);
  EXPECT_EQ(lock.value("state", 0), -2);
  // Zero is a valid elapsed time right after the start, so the fallback for a missing field has to
  // be negative.
  EXPECT_GE(lock.value("elapsed_seconds", -1LL), 0);
  const ProcessResult text = host_.Run({"status"});
  EXPECT_TRUE(Contains(text.out, "update:   running: pid " + pid)) << text.out;
  EXPECT_TRUE(Contains(text.out, "state -2 (running)")) << text.out;
  const ProcessResult locks = host_.Run({"locks"});
  EXPECT_TRUE(Contains(locks.out, "held by pid " + pid)) << locks.out << locks.err;

  LetTheWriteEnd();
  EXPECT_EQ(End(*first).code, 0);
  const ProcessResult after = host_.Run({"--json", "status"});
  // After an orderly end the lock is reported free and not stale, the word kept for a holder that
  // died, as the next test shows.
  EXPECT_EQ(after.Json()["update_lock"].value("holding", ""), "free") << after.out;
}

TEST_F(QxhostSurvival, KillNineDuringTheWriteLeavesAStaleRecordAndNothingHeld) {
  std::unique_ptr<LiveTool> killed = Start({"update", file_});
  ASSERT_TRUE(AwaitWriting(*killed));
  const long long pid = killed->Pid();
  // SIGKILL cannot be handled, so qxhost has no chance to clear its record or store an outcome.
  killed->Signal(SIGKILL);
  const LiveEnd end = End(*killed);
  EXPECT_FALSE(end.exited);

  const ProcessResult status = host_.Run({"--json", "status"});
  const nlohmann::json lock = status.Json()["update_lock"];
  EXPECT_EQ(lock.value("holding", ""), "stale") << lock.dump();
  EXPECT_EQ(lock.value("pid", 0LL), pid);
  EXPECT_TRUE(Contains(host_.Run({"status"}).out, "stale record of pid " + std::to_string(pid)));

  // The hold file has to go first, or the next update's write would wait for it as well.
  LetTheWriteEnd();
  // No --force is given: neither the stale record nor a pending reboot stands in the way, since
  // the killed run never recorded an outcome.
  const ProcessResult again = host_.Run({"--json", "update", file_});
  EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
  EXPECT_EQ(again.Json().value("outcome", ""), "applied");

  const nlohmann::json runs = History()["runs"];
  ASSERT_EQ(runs.size(), 2u) << runs.dump();
  // The first entry rests on what was stored when the run began, so it has the pid but no end
  // time, and its result says so.
  EXPECT_EQ(runs[0].value("pid", 0LL), pid);
  EXPECT_EQ(runs[0].value("result", ""), "no outcome recorded");
  EXPECT_FALSE(runs[0].contains("ended"));
  EXPECT_EQ(runs[1].value("result", ""), "applied");
  EXPECT_TRUE(Contains(host_.Run({"history"}).out, "the process ended before the outcome"));
}

TEST_F(QxhostSurvival, APendingRebootOutlivesTheProcessAndRefusesTheNextUpdate) {
  // This configuration has no hold_file, so each write ends by itself even though the file from
  // SetUp is still there.
  host_.Configure("[firmware]\nduration_ms = 0\n");
  EXPECT_EQ(host_.Run({"status", "--exit-code"}).exitCode, 0);
  ASSERT_EQ(host_.Run({"update", file_}).exitCode, 0);

  EXPECT_TRUE(std::filesystem::exists(host_.StateRoot() + "/run/reboot-required"));
  const ProcessResult status = host_.Run({"--json", "status", "--exit-code"});
  EXPECT_EQ(status.exitCode, kRebootPending) << status.out;
  EXPECT_EQ(status.Json().value("reboot_pending", false), true);
  EXPECT_TRUE(Contains(host_.Run({"status"}).out, "reboot:   pending since"));

  const ProcessResult refused = host_.Run({"update", file_});
  EXPECT_EQ(refused.exitCode, kRefused) << refused.err;
  EXPECT_TRUE(Contains(refused.err, "waits for a reboot")) << refused.err;
  EXPECT_TRUE(Contains(refused.err, "--force")) << refused.err;
  // Here --force does help: it overrides the pending reboot, though not a lock that another
  // process holds.
  EXPECT_EQ(host_.Run({"update", file_, "--force"}).exitCode, 0);
  // The package is named once, however many updates wait.
  EXPECT_EQ(ReadFile(host_.StateRoot() + "/run/reboot-required.pkgs"), "qxcntsae\n");

  host_.Reboot();
  // The pending state must not outlast the reboot, so both the status and an update without
  // --force behave as they did at the start.
  EXPECT_EQ(host_.Run({"status", "--exit-code"}).exitCode, 0);
  EXPECT_EQ(host_.Run({"update", file_}).exitCode, 0);
}

TEST_F(QxhostSurvival, TheHistorySkipsATornLineAndKeepsEveryRun) {
  host_.Configure("[firmware]\nduration_ms = 0\n");
  // The self-test creates the history file and its directory, so the torn line below is added
  // behind a complete run.
  ASSERT_EQ(host_.Run({"selftest"}).exitCode, 0);
  // A writer killed in the middle of its line.
  std::ofstream(host_.StateRoot() + "/var/lib/qxhost/history.jsonl", std::ios::app) << "{\"time\":17, \"eve";
  ASSERT_EQ(host_.Run({"update", file_}).exitCode, 0);

  const nlohmann::json history = History();
  // The fragment has no newline at its end. Exactly one skipped line and a complete second run
  // mean that the update's first record did not get glued to the fragment and lost with it.
  EXPECT_EQ(history.value("skipped_lines", 0), 1) << history.dump();
  const nlohmann::json runs = history["runs"];
  ASSERT_EQ(runs.size(), 2u) << runs.dump();
  EXPECT_EQ(runs[0].value("command", ""), "selftest");
  EXPECT_EQ(runs[0].value("result", ""), "passed");
  EXPECT_EQ(runs[1].value("command", ""), "update");
  EXPECT_EQ(runs[1].value("result", ""), "applied");
  EXPECT_EQ(runs[1].value("file_version", ""), "21.8.1f1");
  // The two versions are stored separately: file_version belongs to the package, and
  // installed_version is a different one even though the result is applied.
  EXPECT_EQ(runs[1].value("installed_version", ""), "21.8.0f158");
  EXPECT_EQ(runs[1].value("hresult_name", ""), "S_OK");
  EXPECT_GE(runs[1].value("duration_seconds", -1.0), 0.0);
}

TEST_F(QxhostSurvival, AnotherUsersSelfTestRunsWithoutTheLockAndSaysSo) {
  if (geteuid() != 0) GTEST_SKIP() << "becoming a second user needs an effective user id of 0";
  host_.Configure("[firmware]\nduration_ms = 0\n");
  const QxhostProcess::ToolsCopy tools = host_.ToolsForAnotherUser();
  // The loader path comes from the copied tools; the other entries are those of Env. In the lambda
  // the group ids change before the user ids, because a process that has given up root may no
  // longer change its groups.
  LiveTool selftest(
      tools.qxhost, {"--plugin", tools.plugin, "selftest"},
      {"LD_LIBRARY_PATH=" + tools.loaderPath, Env()[1], Env()[2], Env()[3], "DBUS_SYSTEM_BUS_ADDRESS=" + host_.NoBus()},
      host_.Path("other.err"),
      [] { return ::setresgid(65534, 65534, 65534) == 0 && ::setresuid(65534, 65534, 65534) == 0; });
  const LiveEnd end = End(selftest);
  // A lock that cannot be taken for lack of rights is only noted and the self-test goes on,
  // whereas a lock held by a running update ends it with kBusy.
  EXPECT_EQ(end.code, 0) << end.err;
  EXPECT_TRUE(Contains(end.out, "result: passed")) << end.out;
  const std::string note = "cannot take qxhost's update lock";
  EXPECT_TRUE(Contains(end.err, note)) << end.err;
  EXPECT_TRUE(Contains(end.err, "could not be written")) << end.err;
  EXPECT_EQ(end.err.find("could not be written"), end.err.rfind("could not be written")) << end.err;
  // An update as root still takes the lock and keeps its history there.
  EXPECT_EQ(host_.Run({"update", file_}).exitCode, 0);
}

TEST_F(QxhostSurvival, WithoutLogindTheUpdateGoesOnAfterOneLine) {
  host_.Configure("[firmware]\nduration_ms = 0\n");
  const ProcessResult run = host_.Run({"update", file_});
  // A missing inhibitor costs one line on the error stream; it neither stops the update nor
  // changes its exit status.
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string line = "no shutdown inhibitor";
  EXPECT_TRUE(Contains(run.err, line)) << run.err;
  EXPECT_EQ(run.err.find(line), run.err.rfind(line)) << run.err;
}

TEST_F(QxhostSurvival, TheWriteHoldsABlockInhibitorForShutdownAndSleepUntilItEnds) {
  // CMake stores a name ending in -NOTFOUND when it cannot find a program, so this fails early
  // with a helpful message instead of at the start of the daemon.
  ASSERT_STRNE(QX_DBUS_DAEMON, "QX_DBUS_DAEMON-NOTFOUND") << "dbus-daemon is missing; run scripts/setup-deps.sh";
  const std::string socket = host_.Path("bus");
  const std::string bus = "unix:path=" + socket;
  std::ofstream(host_.Path("bus.conf"))
      << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig><type>system</type><listen>"
      << bus
      << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
         "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/></policy></busconfig>\n";
  // With --nofork the daemon stays the process that LiveTool started, so the test can watch and
  // end it.
  LiveTool daemon(QX_DBUS_DAEMON, {"--config-file=" + host_.Path("bus.conf"), "--nofork", "--nopidfile"}, {},
                  host_.Path("bus.err"));
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(socket); }, 15s)) << ReadFile(host_.Path("bus.err"));
  const std::string record = host_.Path("inhibitors");
  LiveTool logind(QXHOST_FAKE_LOGIND, {record}, {"DBUS_SYSTEM_BUS_ADDRESS=" + bus}, host_.Path("logind.err"));
  // The order is bus, then logind, then update. A qxhost started before logind is ready could find
  // no inhibitor to take and would go on without one, as in the test above.
  ASSERT_TRUE(WaitUntil([&] { return Contains(ReadFile(record), "ready"); }, 15s))
      << ReadFile(record) << ReadFile(host_.Path("logind.err"));

  std::unique_ptr<LiveTool> update = Start({"update", file_}, bus);
  ASSERT_TRUE(AwaitWriting(*update));
  const std::string during = ReadFile(record);
  // In logind, block mode refuses shutdown and sleep while the lock is held, whereas delay mode
  // would only postpone them for a short time.
  EXPECT_TRUE(Contains(during,
                       "taken what=shutdown:sleep who=qxhost mode=block why=The controller's firmware is "
                       "being written"))
      << during;
  EXPECT_FALSE(Contains(during, "released")) << "let go before the write ended:\n" << during;

  LetTheWriteEnd();
  const LiveEnd end = End(*update);
  EXPECT_EQ(end.code, 0) << end.err;
  EXPECT_FALSE(Contains(end.err, "no shutdown inhibitor")) << end.err;
  // Another process writes this record, so the release may show up a moment after qxhost has
  // ended.
  EXPECT_TRUE(WaitUntil([&] { return Contains(ReadFile(record), "released"); }, 10s)) << ReadFile(record);
  // One lock, taken once.
  const std::string after = ReadFile(record);
  EXPECT_EQ(after.find("taken"), after.rfind("taken")) << after;
}

}  // namespace
