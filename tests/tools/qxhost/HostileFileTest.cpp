// The three tools that read a firmware file, as processes, against files that
// change under them or are no files at all: a FIFO without a writer, and a
// large file truncated while the tool works on it. Each tool ends by itself,
// with a file error or a verdict, never hanging and never killed by a signal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/qxhost/QxhostProcess.h"
#include "tests/tools/qxhost/ToolChild.h"
#include "tools/common/ExitCode.h"

namespace {

using namespace std::chrono_literals;
using qxhosttest::ChildEnd;
using qxhosttest::ToolChild;

struct Tool {
  const char* name;
  const char* program;
  std::vector<std::string> (*args)(const std::string& file);
};

// The codes of the table both tools share: a file a tool cannot use, a file it judges bad.
constexpr int kFileError = qxtools::ToInt(qxtools::ExitCode::kFileError);
constexpr int kRefused = qxtools::ToInt(qxtools::ExitCode::kRefused);

const Tool kTools[] = {
    {"qxfw inspect", QXFW_PATH,
     [](const std::string& file) {
       return std::vector<std::string>{"inspect", file, "--model", "QX C-7200", "--installed", "21.8.0f158", "--json"};
     }},
    {"qxhost check", QXHOST_PATH,
     [](const std::string& file) {
       return std::vector<std::string>{"--plugin", QXHOST_PLUGIN_PATH, "--json", "check", file};
     }},
    {"qxhost update", QXHOST_PATH,
     [](const std::string& file) {
       return std::vector<std::string>{"--plugin", QXHOST_PLUGIN_PATH, "--json", "update", file};
     }},
};

class HostileFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(host_.Path("sim.ini")) << "[firmware]\nduration_ms = 0\n";
    env_ = {"LD_LIBRARY_PATH=" QXHOST_SIMULATOR_DIR, "QXSIM_CONFIG=" + host_.Path("sim.ini"),
            "SYSLATCH_DIR=" + host_.Path("latch"), "QXHOST_ROOT=" + host_.StateRoot(),
            "DBUS_SYSTEM_BUS_ADDRESS=" + host_.NoBus()};
  }

  std::string Describe(const ChildEnd& end) const {
    return (end.exited ? "exit " : "signal ") + std::to_string(end.code) + "\n" + end.out + end.err;
  }

  qxhosttest::QxhostProcess host_;  // only for its private folder
  std::vector<std::string> env_;
};

TEST_F(HostileFile, AFifoWithoutAWriterIsAFileErrorAtOnce) {
  const std::string fifo = host_.Path("fw.bin");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  for (const Tool& tool : kTools) {
    SCOPED_TRACE(tool.name);
    ToolChild child(tool.program, tool.args(fifo), env_, host_.Path(""));
    const std::optional<ChildEnd> end = child.Wait(30s);
    ASSERT_TRUE(end.has_value()) << "the tool still waited on the FIFO after 30 s";
    EXPECT_TRUE(end->exited) << Describe(*end);
    EXPECT_EQ(end->code, kFileError) << Describe(*end);
    EXPECT_NE(end->err.find("not a regular file"), std::string::npos) << Describe(*end);
  }
}

// A large sparse file whose header search runs through all of it, cut to 4 KiB
// as soon as the tool holds it.
TEST_F(HostileFile, AFileTruncatedWhileTheToolReadsItNeverCrashesIt) {
  constexpr off_t kLarge = off_t{256} << 20;
  const std::string file = host_.Path("fw.bin");
  for (const Tool& tool : kTools) {
    SCOPED_TRACE(tool.name);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "FileCRC::1\r\n";
    ASSERT_EQ(::truncate(file.c_str(), kLarge), 0);
    ToolChild child(tool.program, tool.args(file), env_, host_.Path(""));
    const bool held = child.AwaitHolding(file, 30s);
    ASSERT_EQ(::truncate(file.c_str(), 4096), 0);
    const std::optional<ChildEnd> end = child.Wait(120s);
    ASSERT_TRUE(end.has_value()) << "the tool did not end";
    EXPECT_TRUE(held) << "the tool never opened the file: " << Describe(*end);
    EXPECT_TRUE(end->exited) << Describe(*end);
    EXPECT_TRUE(end->code == kFileError || end->code == kRefused) << Describe(*end);
  }
}

}  // namespace
