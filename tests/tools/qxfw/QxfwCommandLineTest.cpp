// Runs the qxfw executable as a real process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

using qxtest::ReadFile;
using qxtest::TempDir;
using qxtest::WriteFile;

// Each test builds a shell command, runs the qxfw binary with it and judges the exit code, the
// captured output and the files left in a temporary directory. Pack makes a known firmware file
// that other tests then inspect, damage or pack over. It runs the tool through Qxfw, which reuses
// one pair of capture files and returns their text. The exit codes met here are 0 for success, 2
// for a usage error, 5 for a refused file and 8 for a file error. Tests of unusual outputs use
// lstat, which does not follow links, to show that the node itself was not replaced.
struct stat NodeOf(const std::string& path) {
  // Zeroed because a failed lstat is recorded without ending the test: the caller then gets a mode
  // of 0, which is no file type, and its own type checks fail as well.
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

// What one finished run left behind. The exit code has a meaning only if the process ended by
// itself, which Qxfw checks before filling it in.
struct ProcessResult {
  int exitCode;
  std::string out;
  std::string err;
};

// Inside single quotes a POSIX shell expands nothing, but a single quote cannot stand there. Each
// one is written as close, escaped quote, reopen: it's becomes 'it'\''s'. An empty argument
// becomes '' and still reaches the tool as an argument.
std::string ShellQuoted(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

class QxfwCommandLine : public ::testing::Test {
 protected:
  // std::system waits for the shell, so both capture files are complete when they are read. They
  // lie in dir_ beside the test's own files and are truncated by the next run, so a test that
  // needs an earlier output must keep the returned result.
  ProcessResult Qxfw(const std::vector<std::string>& args) {
    std::string command = ShellQuoted(QXFW_PATH);
    for (const std::string& arg : args) command += " " + ShellQuoted(arg);
    // The shell opens the files before the tool starts, so the tool's descriptor 1 is a regular
    // file. With /dev/null as input, a tool that reads its standard input gets end of file instead
    // of waiting for a terminal.
    command += " >" + ShellQuoted(dir_.Path("stdout")) + " 2>" + ShellQuoted(dir_.Path("stderr")) + " </dev/null";
    const int status = std::system(command.c_str());
    // WEXITSTATUS is defined only after a normal exit. A tool killed by a signal shows up either
    // here or as a code of 128 plus the signal number, depending on whether the shell stayed
    // around as its parent.
    EXPECT_TRUE(WIFEXITED(status)) << command;
    return {WEXITSTATUS(status), ReadFile(dir_.Path("stdout")), ReadFile(dir_.Path("stderr"))};
  }

  // Packs `fw.bin` for model "QX A-1", version 21.8.0f158, unless told otherwise.
  std::string Pack(std::vector<std::string> extra = {}, const std::string& name = "fw.bin") {
    // The length has to be given because of the NUL after "image", where a plain literal would
    // end. 5 + 1 + 5 + 4 = 15, the byte count that the inspect tests expect.
    WriteFile(dir_.Path("payload"), std::string("image\0bytes\r\n\r\n", 15));
    std::vector<std::string> args = {"pack", "--payload", dir_.Path("payload"), "-o", dir_.Path(name)};
    // Adds a default only if `extra` does not name the option, so an option is not passed twice.
    // With {"--target", "Bootloader"} all three defaults are added; with {"--model", "M"} only the
    // format and the version are, and the model comes from `extra`.
    auto setDefault = [&](const std::string& option, const std::string& value) {
      for (const std::string& arg : extra) {
        if (arg == option) return;
      }
      args.insert(args.end(), {option, value});
    };
    setDefault("--format", "4");
    setDefault("--model", "QX A-1");
    setDefault("--version", "21.8.0f158");
    args.insert(args.end(), extra.begin(), extra.end());
    const ProcessResult run = Qxfw(args);
    // A fatal assertion cannot be used in a function that returns a value, so a failed pack is
    // recorded and the path is returned all the same.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return dir_.Path(name);
  }

  // gtest builds a new fixture object for each test, so files do not carry over from one test to
  // the next.
  TempDir dir_;
};

TEST_F(QxfwCommandLine, HelpListsCommandsAndExitCodes) {
  const ProcessResult run = Qxfw({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  // Searched in standard output: help that was asked for is a result, not an error message.
  for (const char* text : {"pack", "inspect", "Exit codes", "usage error", "refused", "file error"}) {
    SCOPED_TRACE(text);
    EXPECT_NE(run.out.find(text), std::string::npos);
  }
}

TEST_F(QxfwCommandLine, PackedFileInspectsAsValidWithItsFields) {
  const std::string file = Pack();
  const ProcessResult run = Qxfw({"inspect", file});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The padding after each label is part of the expected text, so a change in the report's
  // alignment fails here.
  for (const char* text :
       {"FileFormat:         4", "SupportedModelList: QX A-1", "PackageVersion:     21.8.0f158",
        "target EmbeddedController, byte count 15", "checksum:           passed", "verdict:            valid"}) {
    SCOPED_TRACE(text);
    EXPECT_NE(run.out.find(text), std::string::npos) << run.out;
  }
}

TEST_F(QxfwCommandLine, JsonReportMatchesTheFile) {
  const std::string file = Pack();
  const std::string bytes = ReadFile(file);
  // Only the model is at odds: QX A-2 is asked for and QX A-1 is packed. The installed 21.7.0f1 is
  // older than the packed 21.8.0f158, so the version gives no ground for refusal.
  const ProcessResult run = Qxfw({"inspect", file, "--model", "QX A-2", "--installed", "21.7.0f1", "--json"});
  EXPECT_EQ(run.exitCode, 5) << run.err;
  const nlohmann::json report = nlohmann::json::parse(run.out);

  EXPECT_EQ(report.at("size"), bytes.size());
  const nlohmann::json& header = report.at("header");
  EXPECT_TRUE(header.at("parsed").get<bool>());
  EXPECT_EQ(report.value("schema", ""), "qxfw/2");
  EXPECT_EQ(report.value("exit_status", -1), 5);
  EXPECT_EQ(header.at("file_format"), 4);
  EXPECT_EQ(header.at("package_version"), "21.8.0f158");
  ASSERT_EQ(header.at("sections").size(), 1u);
  // The reported offset is applied to the raw file. Unless the payload's first five bytes lie
  // there, the report and the file disagree about where the section starts.
  const std::size_t offset = header.at("sections")[0].at("offset").get<std::size_t>();
  EXPECT_EQ(bytes.substr(offset, 5), "image");
  // Equal checksums show that the file is intact, so the refusal below is about the model alone.
  EXPECT_EQ(report.at("checksum").at("computed"), header.at("file_crc"));
  EXPECT_EQ(header.at("sections")[0].at("byte_count"), 15);

  // Asserted before indexing, because operator[] past the end of a const JSON array is undefined.
  // The position of a rule in the list is part of what is checked: CheckModel is the fifth.
  ASSERT_EQ(report.at("rules").size(), 10u);
  EXPECT_EQ(report.at("rules")[4].at("rule"), "CheckModel");
  EXPECT_EQ(report.at("rules")[4].at("outcome"), "failed");
  EXPECT_EQ(report.at("verdict").at("outcome"), "refused");
  EXPECT_EQ(report.at("verdict").at("hresult"), "0x80040386");
  EXPECT_EQ(report.at("verdict").at("name"), "QX_E_FW_WRONG_ITEM");
}

// A file may hold values up to the parser's limit; the report shows their start.
TEST_F(QxfwCommandLine, ReportsCutLongValues) {
  const std::string model(4096, 'M');
  const std::string file = Pack({"--model", model});
  for (const bool json : {true, false}) {
    SCOPED_TRACE(json ? "json" : "text");
    // The model asked for differs from the packed one, which is where the exit code 5 comes from.
    std::vector<std::string> args = {"inspect", file, "--model", "QX A-1"};
    if (json) args.push_back("--json");
    const ProcessResult run = Qxfw(args);
    EXPECT_EQ(run.exitCode, 5) << run.err;
    EXPECT_EQ(run.out.find(model), std::string::npos);
    // 160 characters are kept, and 4096 - 160 = 3936 is the number the report has to give for the
    // rest.
    EXPECT_NE(run.out.find(model.substr(0, 160) + "... (3936 more bytes)"), std::string::npos) << run.out;
    // The whole report must be shorter than the model text alone, so no other field can hold it
    // uncut either.
    EXPECT_LT(run.out.size(), 4096u) << run.out;
  }
}

// The table below is built before any test has a directory, so its arguments carry placeholders
// that ExitCodeSaysWhatHappened replaces in a copy.
struct ExitCase {
  const char* name;
  std::vector<std::string> args;  // "@fw" is the packed file, "@dir" the test directory
  int exitCode;
};

// The packed file is 21.8.0f158 for QX A-1. An installed 21.9.0f1 is newer, which gives 5, or 0
// with --force; an installed 21.8.0f158 is the same version, and both the skip and the forced run
// give 0. The "accepted" row asks for A-1, so the model may be named without its QX.
const ExitCase kExitCases[] = {
    {"no command", {}, 2},
    {"unknown command", {"unpack"}, 2},
    {"unknown option", {"inspect", "@fw", "--verbose"}, 2},
    {"installed needs a model", {"inspect", "@fw", "--installed", "21.8.0f1"}, 2},
    {"pack needs its texts", {"pack", "--payload", "@fw", "-o", "@dir/x.bin"}, 2},
    {"format must be a number",
     {"pack", "--payload", "@fw", "--format", "four", "--model", "A", "--version", "1.0.0f1", "-o", "@dir/x.bin"},
     2},
    {"missing file", {"inspect", "@dir/none.bin"}, 8},
    {"a directory is not a file", {"inspect", "@dir"}, 8},
    {"missing payload",
     {"pack", "--payload", "@dir/none", "--format", "4", "--model", "A", "--version", "1.0.0f1", "-o", "@dir/x.bin"},
     8},
    {"accepted", {"inspect", "@fw", "--model", "A-1", "--installed", "21.7.0f1"}, 0},
    // The plug-in goes ahead over an installed version it cannot read; a person who typed one is told.
    {"an unreadable installed version is a usage error",
     {"inspect", "@fw", "--model", "QX A-1", "--installed", "none"},
     2},
    {"another model is refused", {"inspect", "@fw", "--model", "QX A-2"}, 5},
    {"older than installed is refused", {"inspect", "@fw", "--model", "QX A-1", "--installed", "21.9.0f1"}, 5},
    {"older than installed, forced", {"inspect", "@fw", "--model", "QX A-1", "--installed", "21.9.0f1", "--force"}, 0},
    {"same version is skipped", {"inspect", "@fw", "--model", "QX A-1", "--installed", "21.8.0f158"}, 0},
    {"same version, forced", {"inspect", "@fw", "--model", "QX A-1", "--installed", "21.8.0f158", "--force"}, 0},
};

TEST_F(QxfwCommandLine, ExitCodeSaysWhatHappened) {
  const std::string file = Pack();
  for (const ExitCase& row : kExitCases) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args;
    // Copied from the const table because the placeholders are replaced in place.
    for (std::string arg : row.args) {
      if (arg == "@fw") arg = file;
      // rfind with position 0 looks at the start only, which makes it a prefix test. "@dir/x.bin"
      // keeps what follows the first four characters, "/x.bin", behind the directory's path, while
      // "@fw" has to be the whole argument.
      if (arg.rfind("@dir", 0) == 0) arg = dir_.path().string() + arg.substr(4);
      args.push_back(arg);
    }
    const ProcessResult run = Qxfw(args);
    EXPECT_EQ(run.exitCode, row.exitCode) << run.out << run.err;
    // The rows that name x.bin expect failure, so not even a partial output may be left behind.
    EXPECT_FALSE(std::filesystem::exists(dir_.Path("x.bin")));
  }
}

TEST_F(QxfwCommandLine, PackWritesToStandardOutputWithTheSameBytes) {
  const std::string file = Pack();
  // Uses the payload that Pack left behind and the same texts as its defaults, so the two outputs
  // can be compared byte for byte.
  const ProcessResult run = Qxfw({"pack", "--payload", dir_.Path("payload"), "--format", "4", "--model", "QX A-1",
                                  "--version", "21.8.0f158", "-o", "-"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Also shows that no message is mixed into the data: the notice has to go to standard error.
  EXPECT_EQ(run.out, ReadFile(file));
  EXPECT_NE(run.err.find("wrote standard output"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("-")));
}

TEST_F(QxfwCommandLine, PackWarnsOfAFormatTheControllerDoesNotTake) {
  for (const char* format : {"3", "4", "5", "0"}) {
    SCOPED_TRACE(format);
    // Without --force, pack refuses to replace the file of the round before. In the first round
    // there is none, which std::filesystem::remove reports by returning false, not by throwing.
    std::filesystem::remove(dir_.Path("fw.bin"));
    WriteFile(dir_.Path("payload"), "image");
    const ProcessResult run = Qxfw({"pack", "--payload", dir_.Path("payload"), "--format", format, "--model", "A",
                                    "--version", "21.8.0f1", "-o", dir_.Path("fw.bin")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const bool taken = std::string(format) == "3" || std::string(format) == "4";
    // Compares two booleans: the warning must be absent exactly when the format is taken. Formats
    // 3 and 4 print none, 5 and 0 print it, and the exit code is 0 either way.
    EXPECT_EQ(run.err.find("is not one the controller takes") == std::string::npos, taken) << run.err;
  }
}

TEST_F(QxfwCommandLine, DamagedFilesAreRefusedWithoutAModel) {
  const std::string bytes = ReadFile(Pack());
  struct Damage {
    const char* name;
    std::string bytes;
  };
  std::string flipped = bytes;
  // XOR with a nonzero value changes the byte whatever it was, and the size stays the same, so a
  // check of lengths alone would not notice.
  flipped[flipped.size() - 3] ^= 0x20;
  const Damage damages[] = {
      {"empty file", ""},
      {"changed payload byte", flipped},
      {"cut before the header ends", bytes.substr(0, 40)},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    WriteFile(dir_.Path("damaged.bin"), damage.bytes);
    // With no model given, the file's own content is the only ground for refusal. The code is 5
    // and not 8 even for the empty file, because it could be read.
    const ProcessResult run = Qxfw({"inspect", dir_.Path("damaged.bin")});
    EXPECT_EQ(run.exitCode, 5) << run.out << run.err;
    EXPECT_NE(run.out.find("verdict:            invalid"), std::string::npos) << run.out;
  }
}

TEST_F(QxfwCommandLine, PackRefusesToOverwriteUnlessForced) {
  const std::string file = Pack();
  const std::string first = ReadFile(file);
  // Format and version differ from the first pack, so the bytes tell whether the file was kept or
  // replaced.
  const std::vector<std::string> again = {"pack",   "--payload", dir_.Path("payload"), "--format", "3", "--model",
                                          "QX A-1", "--version", "21.8.0f159",         "-o",       file};
  const ProcessResult refused = Qxfw(again);
  EXPECT_EQ(refused.exitCode, 8);
  EXPECT_NE(refused.err.find("exists"), std::string::npos) << refused.err;
  // A refusal must leave the old content whole, so the output may not be truncated before the
  // check for an existing file.
  EXPECT_EQ(ReadFile(file), first);

  std::vector<std::string> forced = again;
  forced.push_back("--force");
  EXPECT_EQ(Qxfw(forced).exitCode, 0);
  EXPECT_NE(ReadFile(file), first);
  const ProcessResult inspected = Qxfw({"inspect", file, "--json"});
  EXPECT_EQ(nlohmann::json::parse(inspected.out).at("header").at("package_version"), "21.8.0f159");
  // Only the payload, the file and the captured output remain: no temporary files.
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    (void)entry;
    ++entries;
  }
  // payload, fw.bin, stdout and stderr; the last two come from the redirections in Qxfw.
  EXPECT_EQ(entries, 4u);
}

TEST_F(QxfwCommandLine, PackTargetOptionNamesTheSection) {
  // Pack expects exit code 0, so another target is accepted when packing. The model given to
  // inspect matches, which leaves the target as the reason for the refusal.
  const std::string file = Pack({"--target", "Bootloader"});
  const ProcessResult run = Qxfw({"inspect", file, "--model", "QX A-1", "--json"});
  EXPECT_EQ(run.exitCode, 5);
  const nlohmann::json report = nlohmann::json::parse(run.out);
  EXPECT_EQ(report.at("header").at("sections")[0].at("target"), "Bootloader");
  EXPECT_EQ(report.at("verdict").at("hresult"), "0x80040392");
}

// What is not a regular file is never replaced: a device, a FIFO or a link
// to standard output is written in place, a folder or a socket is refused.
TEST_F(QxfwCommandLine, PackOutputThatIsNoRegularFileIsWrittenInPlaceOrRefused) {
  const std::string expected = ReadFile(Pack());
  // Needs the payload file, so Pack has to run first. With --force on each call, a refusal below
  // cannot come from the output merely existing; it comes from what kind of node it is.
  const auto packTo = [&](const std::string& output) {
    return Qxfw({"pack", "--payload", dir_.Path("payload"), "--format", "4", "--model", "QX A-1", "--version",
                 "21.8.0f158", "-o", output, "--force"});
  };

  // Stands for /dev/stdout, which links to the process's descriptor 1.
  const std::string link = dir_.Path("stdout-link");
  // /proc/self is resolved by the process that opens the link, so this leads to the tool's
  // descriptor 1, the capture file, and the packed bytes turn up in run.out.
  ASSERT_EQ(::symlink("/proc/self/fd/1", link.c_str()), 0);
  ProcessResult run = packTo(link);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, expected);
  // A tool that renamed a finished temporary file onto the path would have left a regular file
  // here.
  EXPECT_TRUE(S_ISLNK(NodeOf(link).st_mode));

  const std::string fifo = dir_.Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A plain blocking open for writing would wait until a reader came, so this run also shows that
  // the tool gives up instead of hanging.
  run = packTo(fifo);
  EXPECT_EQ(run.exitCode, 8) << "nobody reads the FIFO";
  EXPECT_NE(run.err.find("reads"), std::string::npos) << run.err;
  EXPECT_TRUE(S_ISFIFO(NodeOf(fifo).st_mode));
  {
    // The packed file is far smaller than a pipe's buffer: no reader thread needed.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    run = packTo(fifo);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // One byte longer than expected, so surplus output shows as a mismatch instead of being cut
    // off.
    std::string got(expected.size() + 1, '\0');
    const ssize_t n = ::read(reader, got.data(), got.size());
    ::close(reader);
    // A failed read gives -1, which would turn into a huge length; it counts as no data.
    EXPECT_EQ(got.substr(0, n > 0 ? static_cast<std::size_t>(n) : 0), expected);
    EXPECT_TRUE(S_ISFIFO(NodeOf(fifo).st_mode));
  }

  const std::string folder = dir_.Path("folder");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const std::string socketPath = dir_.Path("socket");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // copy writes no terminating NUL. The strict comparison leaves at least one of the zero bytes
  // from the initialiser behind the path.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  // bind is what creates the socket's node in the file system. No listen is needed, since the node
  // is only there to be refused.
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  for (const std::string& refused : {folder, socketPath}) {
    SCOPED_TRACE(refused);
    const mode_t type = NodeOf(refused).st_mode & S_IFMT;
    run = packTo(refused);
    EXPECT_EQ(run.exitCode, 8) << run.err;
    EXPECT_NE(run.err.find("neither a regular file"), std::string::npos) << run.err;
    EXPECT_EQ(NodeOf(refused).st_mode & S_IFMT, type);
  }
  ::close(listener);
}

// Device nodes of the test's own, so a broken tool replaces nothing of the machine's.
TEST_F(QxfwCommandLine, PackIntoADeviceWritesThroughItAndFailsWhenItIsFull) {
  const std::string null = dir_.Path("null");
  const std::string full = dir_.Path("full");
  // Major 1 with minor 3 and 7 are the Linux numbers of /dev/null and /dev/full.
  if (::mknod(null.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0 ||
      ::mknod(full.c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0) {
    GTEST_SKIP() << "making device nodes needs root";
  }
  // Called for the payload file it writes, which packTo reads.
  Pack();
  const auto packTo = [&](const std::string& output) {
    return Qxfw({"pack", "--payload", dir_.Path("payload"), "--format", "4", "--model", "QX A-1", "--version",
                 "21.8.0f158", "-o", output, "--force"});
  };
  ProcessResult run = packTo(null);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  run = packTo(full);
  EXPECT_EQ(run.exitCode, 8) << run.err;
  // Writes to the full device fail with ENOSPC, and the tool has to pass the system's own text on.
  // Taking it from strerror avoids fixing the wording here.
  EXPECT_NE(run.err.find(std::strerror(ENOSPC)), std::string::npos) << run.err;
  // The type shows that no regular file took the node's place, and the minor number that it is
  // still the device made above.
  for (const auto& [path, minor] : {std::pair<std::string, unsigned>{null, 3}, {full, 7}}) {
    const struct stat node = NodeOf(path);
    EXPECT_TRUE(S_ISCHR(node.st_mode)) << path;
    EXPECT_EQ(::minor(node.st_rdev), minor) << path;
  }
}

}  // namespace
