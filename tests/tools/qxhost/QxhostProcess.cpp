/*
 * Runs programs through the shell in a controlled environment and hands back their exit code and
 * both output streams. Run adds the plug-in option and calls RunRaw, which names the tool and
 * calls RunProgram; the firmware packer goes straight to RunProgram. Configuration, environment
 * and loader path are kept in the object and read when a command line is built, so they must be
 * set before the run they are meant for. Runs of one object share the same capture files, so they
 * must follow one another. JSON output is parsed on request and checked against a schema by a
 * separate validator.
 */
#include "tests/tools/qxhost/QxhostProcess.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qxhosttest {

namespace {

// A file that cannot be opened reads as empty text, not as an error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// Inside single quotes the shell takes everything literally except the quote itself. So each quote
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty
// argument becomes '' and is not lost.
std::string QxhostProcess::Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

namespace {

// What the published schema says of `document`; empty when it is valid.
std::string SchemaProblems(const std::string& document) {
  // This must be a writable array, because mkstemp puts the chosen name into it. The descriptor
  // only reserves that name; the stream below opens the file again to write it.
  char path[] = "/tmp/qxhost-json-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return "no temporary file";
  ::close(fd);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << document;
  const std::string report = std::string(path) + ".txt";
  const std::string command = "/usr/bin/python3 " + QxhostProcess::Quote(QX_VALIDATE_JSON) + " " +
                              QxhostProcess::Quote(QX_SCHEMA_DIR) + " " + QxhostProcess::Quote(path) + " >" +
                              QxhostProcess::Quote(report) + " 2>&1";
  const int status = std::system(command.c_str());
  std::string problems = ReadAll(report);
  std::remove(path);
  std::remove(report.c_str());
  // An empty result means valid, so a validator that fails without printing anything needs a text
  // of its own.
  return status == 0 ? "" : problems.empty() ? "the validator failed" : problems;
}

}  // namespace

nlohmann::json ProcessResult::Json() const {
  nlohmann::json document;
  try {
    // parse also throws on anything after the first document, so stray output or a second document
    // fails here.
    document = nlohmann::json::parse(out);
  } catch (const nlohmann::json::exception& e) {
    ADD_FAILURE() << "standard output is not one JSON document: " << e.what() << "\n" << out;
    return nullptr;
  }
  // Every document a test reads is held to the schema scripts rely on.
  const std::string problems = SchemaProblems(out);
  EXPECT_EQ(problems, "") << out;
  // On an object that is not const, [] adds a missing key as null. A document without exit_status
  // therefore skips the comparison and is returned with that null member added.
  if (document.is_object() && !document["exit_status"].is_null()) {
    EXPECT_EQ(document["exit_status"], exitCode) << "the document names another exit status than the process's";
  }
  return document;
}

// Both variables go into the command line of every later run, which keeps the tool's state under
// StateRoot(), where Reboot() can clear part of it.
QxhostProcess::QxhostProcess() {
  SetEnv("QXHOST_ROOT", StateRoot());
  SetEnv("DBUS_SYSTEM_BUS_ADDRESS", NoBus());
}

std::string QxhostProcess::PackFirmwareFile() const {
  std::ofstream(Path("payload"), std::ios::binary) << "QXFW image bytes";
  const ProcessResult packed =
      RunProgram(QXFW_PATH, {"pack", "--payload", Path("payload"), "--format", "4", "--model", "QX C-7200", "--version",
                             "21.8.1f1", "--force", "-o", Path("fw.bin")});
  EXPECT_EQ(packed.exitCode, 0) << packed.err;
  // The empty string tells the caller that there is no usable file.
  return packed.exitCode == 0 ? Path("fw.bin") : std::string();
}

void QxhostProcess::Reboot() const {
  std::error_code ignored;
  // Only the run folder goes, as after a real restart; the rest of the state remains. The
  // error_code form reports a failure there instead of throwing.
  std::filesystem::remove_all(std::filesystem::path(StateRoot()) / "run", ignored);
}

void QxhostProcess::Configure(const std::string& ini) {
  // An empty text goes back to the defaults: with no path stored, RunProgram leaves QXSIM_CONFIG
  // unset.
  if (ini.empty()) {
    config_.clear();
    return;
  }
  config_ = Path("sim.ini");
  std::ofstream(config_, std::ios::binary) << ini;
}

ProcessResult QxhostProcess::Run(const std::vector<std::string>& args) const {
  std::vector<std::string> all = {"--plugin", QXHOST_PLUGIN_PATH};
  all.insert(all.end(), args.begin(), args.end());
  return RunRaw(all);
}

ProcessResult QxhostProcess::RunRaw(const std::vector<std::string>& args) const {
  return RunProgram(QXHOST_PATH, args);
}

// env_ is appended directly after the quoted loader path, so each of its entries must begin with a
// space. The -u options drop values inherited from the calling shell.
ProcessResult QxhostProcess::RunProgram(const std::string& program, const std::vector<std::string>& args) const {
  // A fresh environment line per run: the simulator on the loader path, and the
  // configuration (an empty QXSIM_CONFIG would not mean "defaults").
  std::string command = "env -u QXSIM_CONFIG -u QXSIM_STATE LD_LIBRARY_PATH=" + Quote(loaderPath_) + env_;
  if (!config_.empty()) command += " QXSIM_CONFIG=" + Quote(config_);
  command += " " + Quote(program);
  for (const std::string& arg : args) command += " " + Quote(arg);
  // When output is sent to stdoutPath_ the shell does not touch this file, and without the
  // truncation the previous run's output would be read back as this one's.
  std::ofstream(Path("stdout"), std::ios::trunc);
  command +=
      " >" + Quote(stdoutPath_.empty() ? Path("stdout") : stdoutPath_) + " 2>" + Quote(Path("stderr")) + " </dev/null";
  const int status = std::system(command.c_str());
  ProcessResult result;
  EXPECT_TRUE(WIFEXITED(status)) << command;
  // -1 lies outside the range of real exit codes, 0 to 255, so it cannot match one that a test
  // expects.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadAll(Path("stdout"));
  result.err = ReadAll(Path("stderr"));
  return result;
}

QxhostProcess::ToolsCopy QxhostProcess::ToolsForAnotherUser() const {
  namespace fs = std::filesystem;
  const fs::path folder = Path("tools");
  fs::create_directories(folder);
  // The other user must be able to pass through both folders to reach the copies.
  fs::permissions(Path(""), fs::perms(0755));
  fs::permissions(folder, fs::perms(0755));
  const auto copy = [&](const fs::path& from) {
    const fs::path to = folder / from.filename();
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);  // follows the SONAME links
    return to.string();
  };
  ToolsCopy tools{copy(QXHOST_PATH), copy(QXHOST_PLUGIN_PATH), folder.string()};
  std::istringstream simulators(QXHOST_SIMULATOR_DIR);
  // The list is split at the colons and each folder is tried for both libraries. If two folders
  // hold the same name, the later copy replaces the earlier one.
  for (std::string dir; std::getline(simulators, dir, ':');)
    for (const char* name : {"libqxcntdrv.so.1", "libSysLatch.so.5"})
      if (fs::exists(fs::path(dir) / name)) copy(fs::path(dir) / name);
  return tools;
}

}  // namespace qxhosttest
