// qxhost update, check and locks as real processes: firmware files packed by the
// real qxfw, applied through the shipped plug-in to the simulated controller.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/qxhost/QxhostProcess.h"

namespace {

using qxhosttest::ProcessResult;
using qxhosttest::QxhostProcess;

// Follows a firmware file through the tools: qxfw packs it, `check` judges it, `update` writes it
// to the simulated controller and `history` shows the run afterwards. SetUp prepares the simulator
// and the lock service's folder before any program starts. Tests whose result depends on the right
// to update ask MayUpdate first and skip, or leave that part out, without it. An applied update
// waits for a reboot, so a second one in the same test needs host_.Reboot() in between.
constexpr const char kInstalled[] = "21.8.0f158";  // the simulator's firmware
constexpr const char kModel[] = "QX C-7200";
constexpr const char kReboot[] = "Reboot the controller to update the firmware.";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The defaults describe a file the controller takes: a version above the installed one, the right
// model and a lower-case ending. A case overrides fields from the front, so {kInstalled} changes
// the version alone.
struct FileFields {
  const char* version = "21.8.1f1";
  const char* model = kModel;
  const char* name = "fw.bin";
};

class QxhostFirmware : public ::testing::Test {
 protected:
  void SetUp() override {
    // The simulated write takes no time; the lock service works in a folder of its own.
    host_.Configure("[firmware]\nduration_ms = 0\n");
    host_.SetEnv("SYSLATCH_DIR", host_.Path("latch"));
  }

  // Without the marker file only root may update.
  static bool MayUpdate() { return geteuid() == 0 || access("/etc/qxonic/share/config.cdf", F_OK) == 0; }

  std::string Pack(const FileFields& fields) {
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before qxfw starts. Each call overwrites the same payload.
    std::ofstream(host_.Path("payload"), std::ios::binary) << "QXFW image bytes";
    const ProcessResult run = host_.RunProgram(
        QXFW_PATH, {"pack", "--payload", host_.Path("payload"), "--format", "4", "--model", fields.model, "--version",
                    fields.version, "--force", "-o", host_.Path(fields.name)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The path is returned even if packing failed, and two calls with the same name give the same
    // file.
    return host_.Path(fields.name);
  }

  // Unlike a plain run, this also compares the exit code, and shows both output streams when it
  // differs.
  nlohmann::json RunJson(std::vector<std::string> args, int expectedExit) {
    args.insert(args.begin(), "--json");
    const ProcessResult run = host_.Run(args);
    EXPECT_EQ(run.exitCode, expectedExit) << run.out << run.err;
    return run.Json();
  }

  QxhostProcess host_;
};

TEST_F(QxhostFirmware, ANewerFileIsWrittenAndTheResultSaysARebootIsNeeded) {
  if (!MayUpdate()) GTEST_SKIP() << "updates need root without the marker file";
  const std::string file = Pack({});
  const nlohmann::json body = RunJson({"update", file}, 0);
  EXPECT_EQ(body.value("command", ""), "update");
  EXPECT_EQ(body.value("outcome", ""), "applied");
  EXPECT_EQ(body.value("state", 0), 4);
  EXPECT_EQ(body.value("state_name", ""), "reboot required");
  EXPECT_EQ(body.value("reboot_required", false), true);
  EXPECT_EQ(body.value("file_type", ""), ".bin");
  EXPECT_EQ(body.value("installed_version", ""), kInstalled);
  EXPECT_TRUE(Contains(body.value("message", ""), kReboot)) << body.dump();

  // Elsewhere than a terminal: one line per phase, in order, then the result;
  // after a reboot, since the first update's waits for one.
  host_.Reboot();
  const ProcessResult text = host_.Run({"update", file});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  std::size_t at = 0;
  for (const char* line :
       {"phase:    beginning the update", "phase:    the plug-in examines the firmware file",
        "phase:    writing the firmware to the controller; do not power off", "phase:    the controller has finished",
        "result:   applied", "reboot:   required", "message:  Reboot the controller"}) {
    SCOPED_TRACE(line);
    // Each search starts where the line before was found, so the lines must come in this order.
    // The assertion is needed because npos would be no usable start for the next search.
    const std::size_t found = text.out.find(line, at);
    ASSERT_NE(found, std::string::npos) << text.out;
    at = found;
  }
  EXPECT_FALSE(Contains(text.out, "\r")) << "no animation outside a terminal";
}

TEST_F(QxhostFirmware, TheSameVersionIsSkippedAsASuccessUnlessForced) {
  if (!MayUpdate()) GTEST_SKIP() << "updates need root without the marker file";
  const std::string file = Pack({kInstalled});
  const nlohmann::json skipped = RunJson({"update", file}, 0);
  EXPECT_EQ(skipped.value("outcome", ""), "skipped");
  // The default is the opposite of the expected value, so a missing key fails as well.
  EXPECT_EQ(skipped.value("reboot_required", true), false);
  // 0x00000001 is S_FALSE, a success code, which is why the exit code is 0 although nothing was
  // written.
  EXPECT_EQ(skipped.value("hresult", ""), "0x00000001");
  EXPECT_EQ(skipped.value("state", 0), 2);
  EXPECT_TRUE(Contains(host_.Run({"update", file}).out, "result:   skipped"));

  // No reboot is needed before this run, because the skipped ones wrote nothing that would wait
  // for it.
  const nlohmann::json forced = RunJson({"update", file, "--force"}, 0);
  EXPECT_EQ(forced.value("outcome", ""), "applied");
  EXPECT_EQ(forced.value("reboot_required", false), true);
}

TEST_F(QxhostFirmware, RefusalsNameTheHResultAndSayWhatToDo) {
  if (!MayUpdate()) GTEST_SKIP() << "updates need root without the marker file";
  struct Case {
    const char* name;
    FileFields fields;
    const char* hresult;
    const char* hresultName;
    const char* advice;
  };
  // 21.7.0f200 counts as older than 21.8.0f158 although 200 is above 158: the earlier parts of the
  // version decide. The last row differs from an accepted file only in the capitals of its ending,
  // yet gets the same HRESULT as a wrong model, so the advice has to tell them apart.
  const Case cases[] = {
      {"older version", {"21.7.0f200"}, "0x80040389", "QX_E_FW_OLDER_VERSION", "--force"},
      {"other model", {"21.8.1f1", "QX C-9000"}, "0x80040386", "QX_E_FW_WRONG_ITEM", "qxhost check"},
      {"file type in capitals", {"21.8.1f1", kModel, "fw.BIN"}, "0x80040386", "QX_E_FW_WRONG_ITEM", ".bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Pack(c.fields);
    const nlohmann::json body = RunJson({"update", file}, 5);
    ASSERT_TRUE(body.contains("error")) << body.dump();
    EXPECT_EQ(body["error"].value("hresult", ""), c.hresult);
    EXPECT_EQ(body["error"].value("name", ""), c.hresultName);
    EXPECT_TRUE(Contains(body["error"].value("message", ""), c.advice)) << body.dump();
    // A refusal changes nothing, so the same file can be sent again to compare the text form.
    const ProcessResult text = host_.Run({"update", file});
    EXPECT_TRUE(Contains(text.err, std::string(c.hresult) + " " + c.hresultName)) << text.err;
  }
}

TEST_F(QxhostFirmware, AWriteTheControllerFailsEndsWithItsMessageAndExitCode) {
  if (!MayUpdate()) GTEST_SKIP() << "updates need root without the marker file";
  host_.Configure("[firmware]\nduration_ms = 0\nresult = -26940\n");
  const nlohmann::json body = RunJson({"update", Pack({})}, 5);
  // The write was begun here, so the answer carries an outcome and a state beside the error,
  // though the exit code is the same 5 as for a refusal.
  EXPECT_EQ(body.value("outcome", ""), "failed");
  EXPECT_EQ(body.value("state", 0), 5);
  EXPECT_EQ(body.value("reboot_required", true), false);
  ASSERT_TRUE(body.contains("error")) << body.dump();
  EXPECT_TRUE(Contains(body["error"].value("message", ""), "unexpectedly failed")) << body.dump();
}

TEST_F(QxhostFirmware, AFileThatCannotBeReadIsAFileError) {
  // There is no MayUpdate guard here, so the unreadable file has to be reported whether or not the
  // user may update.
  const nlohmann::json body = RunJson({"update", host_.Path("missing.bin")}, 8);
  EXPECT_EQ(body["error"].value("hresult", ""), "0x80070057");
  EXPECT_TRUE(Contains(body["error"].value("detail", ""), "missing.bin")) << body.dump();
}

TEST_F(QxhostFirmware, CheckReportsEveryRuleAndTheHResultTheUpdateWouldMeet) {
  struct Case {
    const char* name;
    FileFields fields;
    int exitCode;
    const char* outcome;
    const char* hresult;
    const char* failedRule;  // null: none fails
  };
  // Exit codes and HRESULTs are those `update` gives for the same files in the tests above, with a
  // skip again counting as success.
  const Case cases[] = {
      {"newer", {}, 0, "accepted", "0x00000000", nullptr},
      {"same", {kInstalled}, 0, "skipped", "0x00000001", nullptr},
      {"older", {"21.7.0f200"}, 5, "refused", "0x80040389", "CompareWithInstalled"},
      {"other model", {"21.8.1f1", "QX C-9000"}, 5, "refused", "0x80040386", "CheckModel"},
      {"name in capitals", {"21.8.1f1", kModel, "fw.BIN"}, 5, "refused", "0x80040386", "FileNamePattern"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const nlohmann::json body = RunJson({"check", Pack(c.fields)}, c.exitCode);
    EXPECT_EQ(body.value("outcome", ""), c.outcome);
    EXPECT_EQ(body.value("hresult", ""), c.hresult);
    EXPECT_EQ(body.value("model", ""), kModel);
    EXPECT_EQ(body.value("installed_version", ""), kInstalled);
    // The full list of rules is reported for each file, also when one of them has failed.
    ASSERT_EQ(body.at("rules").size(), 12u) << body.dump();
    // This machine trusts no signing key: the signature comes first, and is not checked.
    EXPECT_EQ(body["rules"][0].value("rule", ""), "TrustedSignature");
    EXPECT_EQ(body["rules"][0].value("outcome", ""), "not reached");
    EXPECT_EQ(body["rules"][1].value("rule", ""), "FileNamePattern");
    for (const nlohmann::json& rule : body["rules"]) {
      const bool shouldFail = c.failedRule != nullptr && rule.value("rule", "") == c.failedRule;
      // Works in both directions: the named rule must fail and no other rule may.
      EXPECT_EQ(rule.value("outcome", "") == "failed", shouldFail) << rule.dump();
    }
  }
  // A file the check accepts is then applied by the update.
  if (MayUpdate()) {
    EXPECT_EQ(RunJson({"update", Pack({})}, 0).value("outcome", ""), "applied");
  }
}

// A file name is bytes: one that is not UTF-8 is checked, applied and recorded
// like any other, and every document shows it in the same escaped form.
TEST_F(QxhostFirmware, AFileNameThatIsNotUtf8IsCheckedAppliedAndRecorded) {
  if (!MayUpdate()) GTEST_SKIP() << "updates need root without the marker file";
  FileFields fields;
  // The name has two faults and one trap. 0xFF never occurs in UTF-8, 0xC3 opens a two-byte
  // sequence that "(" cannot complete, and the backslash is the escape sign itself.
  fields.name = "fw-\xff\xc3(\\.bin";
  const std::string file = Pack(fields);
  // Each byte that is not valid becomes \x and two hex digits, and a real backslash is doubled, so
  // the escaped form cannot be mistaken for a name that contains such text.
  const std::string shown = host_.Path("fw-\\xff\\xc3(\\\\.bin");

  const ProcessResult inspected = host_.RunProgram(QXFW_PATH, {"inspect", "--json", file});
  EXPECT_EQ(inspected.exitCode, 0) << inspected.err;
  EXPECT_EQ(inspected.Json().value("file", ""), shown);

  const nlohmann::json checked = RunJson({"check", file}, 0);
  EXPECT_EQ(checked.value("outcome", ""), "accepted") << checked.dump();
  EXPECT_EQ(checked.value("file", ""), shown);

  const nlohmann::json updated = RunJson({"update", file}, 0);
  EXPECT_EQ(updated.value("outcome", ""), "applied") << updated.dump();
  EXPECT_EQ(updated.value("file", ""), shown);
  EXPECT_EQ(updated.value("file_type", ""), ".bin");

  const nlohmann::json history = RunJson({"history"}, 0);
  // One run, although the file was also checked before: `check` leaves no entry in the history.
  ASSERT_EQ(history.at("runs").size(), 1u) << history.dump();
  EXPECT_EQ(history["runs"][0].value("result", ""), "applied") << history.dump();
  EXPECT_EQ(history["runs"][0].value("file", ""), shown);
  EXPECT_TRUE(history["runs"][0].contains("ended")) << history.dump();
}

// A file its first bytes refuse costs no copy: each tool refuses a sparse file
// of 4 GiB - 1 with a file size limit of 1 MiB, which any copy of it would pass.
TEST_F(QxhostFirmware, AHugeSparseFileItsStartRefusesIsRefusedWithoutACopy) {
  const std::string file = host_.Path("sparse.bin");
  { std::ofstream created(file); }
  // Growing the file by truncate leaves a hole, so it takes hardly any disk space. 0xFFFFFFFF is
  // 4294967295, the largest size an unsigned 32-bit number can hold.
  ASSERT_EQ(::truncate(file.c_str(), 0xFFFFFFFFLL), 0);
  const auto limited = [&](const std::string& program, std::vector<std::string> args) {
    // The shell counts the limit in blocks of 512 bytes, so 2048 of them are 1 MiB. `program`
    // becomes $0 and the remaining arguments $@; exec then replaces the shell, so the tool
    // inherits the limit and its exit code comes back directly. The sparse file was made outside
    // this shell and is not affected.
    args.insert(args.begin(), {"-c", "ulimit -f 2048 && exec \"$0\" \"$@\"", program});
    return host_.RunProgram("/bin/sh", args);
  };
  const ProcessResult inspected = limited(QXFW_PATH, {"inspect", "--json", "--model", kModel, file});
  EXPECT_EQ(inspected.exitCode, 5) << inspected.out << inspected.err;
  const nlohmann::json report = inspected.Json();
  EXPECT_TRUE(report.is_object());
  // The test goes on without a JSON report, so that the qxhost runs below still show their own
  // results.
  if (report.is_object()) {
    EXPECT_EQ(report["verdict"].value("hresult", ""), "0x80040387") << inspected.out;
    EXPECT_EQ(report.value("size", 0u), 0xFFFFFFFFu);
  }

  std::vector<std::string> runs = {"check"};
  // `check` runs for any user; `update` joins only where the right to update exists.
  if (MayUpdate()) runs.push_back("update");
  for (const std::string& command : runs) {
    SCOPED_TRACE(command);
    const ProcessResult run = limited(QXHOST_PATH, {"--plugin", QXHOST_PLUGIN_PATH, "--json", command, file});
    EXPECT_EQ(run.exitCode, 5) << run.out << run.err;
    const nlohmann::json body = run.Json();
    if (!body.is_object()) continue;
    // `check` has its verdict at the top level of the document, `update` inside "error".
    const nlohmann::json& verdict = command == "check" ? body : body["error"];
    EXPECT_EQ(verdict.value("hresult", ""), "0x80040387") << run.out;
    if (command == "check") {
      EXPECT_EQ(body.value("size", 0u), 0xFFFFFFFFu) << run.out;
    }
  }
}

TEST_F(QxhostFirmware, LocksNamesTheHolderOrNone) {
  const nlohmann::json body = RunJson({"locks"}, 0);
  EXPECT_EQ(body.value("held", true), false);
  // at() throws on a missing key, so "holder" must be present and null when the lock is free.
  EXPECT_TRUE(body.at("holder").is_null());
  EXPECT_TRUE(Contains(body.value("service", ""), "libSysLatch.so.5")) << body.dump();
  EXPECT_TRUE(Contains(host_.Run({"locks"}).out, "holder:  none"));
}

TEST_F(QxhostFirmware, LocksWithoutTheServiceSaysSo) {
  host_.SetLoaderPath(QXSIM_DRIVER_DIR);
  // Both ways to the lock service are closed: the loader path holds only the driver, and the
  // plug-in path leads to no file. The detail still has to name the lock library.
  const ProcessResult run = host_.RunRaw({"--json", "--plugin", host_.Path("nowhere/libqxcntsae.so.1"), "locks"});
  EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
  const nlohmann::json body = run.Json();
  EXPECT_EQ(body["error"].value("hresult", ""), "0x80004005");
  EXPECT_TRUE(Contains(body["error"].value("detail", ""), "libSysLatch.so.5")) << body.dump();
}

}  // namespace
