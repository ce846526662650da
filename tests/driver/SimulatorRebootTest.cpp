// The simulated controller across a reboot: each boot is a process of its own in
// a private mount namespace whose kernel boot id is a file of the test's, so the
// test "reboots" by changing that file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/TempDir.h"

namespace {

constexpr const char* kShipped = "21.8.0f158";
constexpr const char* kWritten = "22.1.0f3";
constexpr const char* kFirstBoot = "0e6f1a52-7d3c-4b8e-9f21-3c5d7e9a1b01";
constexpr const char* kSecondBoot = "6b2d9c41-0a7e-4f35-8c16-d4e8f2a3b502";
constexpr const char* kThirdBoot = "a93e57f0-1c2b-4d6a-b7e8-95f0c1d2e303";

class SimulatorReboot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs an effective user id of 0";
  }

  // A controller whose state file is this test's; `afterReboot` "" leaves the default.
  void Configure(const std::string& afterReboot) {
    std::string ini = "[simulator]\nstate_file = " + folder_.Path("controller.state") + "\n[firmware]\nduration_ms = 0\n";
    if (!afterReboot.empty()) ini += "after_reboot = " + afterReboot + "\n";
    folder_.Write("sim.ini", ini);
  }
  void Boot(const std::string& id) { folder_.Write("boot_id", id + "\n"); }

  // What one process of the current boot prints; skips the test when it cannot mount.
  std::string Run(const std::string& command, const std::string& bootIdFile = "") {
    const std::string line = "env -u QXSIM_STATE QXSIM_CONFIG='" + folder_.Path("sim.ini") + "' '" +
                             QX_REBOOT_PROBE "' '" + (bootIdFile.empty() ? folder_.Path("boot_id") : bootIdFile) +
                             "' " + command;
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr) return "cannot start " + line;
    std::string output;
    char chunk[256];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
    const int status = pclose(pipe);
    if (!output.empty() && output.back() == '\n') output.pop_back();
    if (output.rfind("skip: ", 0) == 0) skipped_ = output;
    return status == 0 ? output : output + " [exit " + std::to_string(status) + "]";
  }
  std::string Write(const std::string& version) { return Run("write '" + version + "'"); }
  std::string Read() { return Run("read"); }

  qxtest::TempDir folder_;
  std::string skipped_;
};

struct RebootCase {
  const char* name;
  const char* afterReboot;
  bool reboot;
  const char* reported;
};

constexpr RebootCase kRebootCases[] = {
    {"default, same boot", "", false, kWritten},  {"keep_old, same boot", "keep_old", false, kWritten},
    {"default, new boot", "", true, kWritten},    {"apply, new boot", "apply", true, kWritten},
    {"keep_old, new boot", "keep_old", true, kShipped},
};

TEST_F(SimulatorReboot, ANewBootRunsTheWrittenVersionOrKeepsTheOldOne) {
  for (const RebootCase& row : kRebootCases) {
    SCOPED_TRACE(row.name);
    std::remove(folder_.Path("controller.state").c_str());
    Configure(row.afterReboot);
    Boot(kFirstBoot);
    const std::string first = Write(kWritten);
    if (!skipped_.empty()) GTEST_SKIP() << "no private mount namespace here: " << skipped_;
    ASSERT_EQ(first, "written");
    if (row.reboot) Boot(kSecondBoot);
    EXPECT_EQ(Read(), row.reported);
    EXPECT_EQ(Read(), row.reported) << "a second process of the same boot";
  }
}

TEST_F(SimulatorReboot, TheStateFileHoldsTheImageAndTheBootOfItsWrite) {
  Configure("");
  Boot(kFirstBoot);
  const std::string first = Write(kWritten);
  if (!skipped_.empty()) GTEST_SKIP() << "no private mount namespace here: " << skipped_;
  ASSERT_EQ(first, "written");
  const std::string state = qxtest::ReadFile(folder_.Path("controller.state"));
  for (const std::string& line :
       {std::string("[written_image]"), std::string("bytes = 20"), "boot_id = \"" + std::string(kFirstBoot) + "\"",
        "version_before = \"" + std::string(kShipped) + "\"", "version = \"" + std::string(kWritten) + "\""}) {
    EXPECT_NE(state.find("\n" + line + "\n"), std::string::npos) << line << " in\n" << state;
  }
}

// After a reboot, the next write starts from what the controller ran in that boot.
TEST_F(SimulatorReboot, WhatABootReportsIsWhatItsNextWriteBuildsOn) {
  Configure("keep_old");
  Boot(kFirstBoot);
  const std::string first = Write("22.1.0f3");
  if (!skipped_.empty()) GTEST_SKIP() << "no private mount namespace here: " << skipped_;
  ASSERT_EQ(first, "written");
  Boot(kSecondBoot);
  EXPECT_EQ(Read(), kShipped);
  EXPECT_EQ(Run("set 21.9.0f1"), "written");  // the version alone, no image
  EXPECT_EQ(Read(), "21.9.0f1");
  EXPECT_EQ(Write("22.2.0f1"), "written");
  EXPECT_EQ(Read(), "22.2.0f1");
  Boot(kThirdBoot);
  EXPECT_EQ(Read(), "21.9.0f1");

  Configure("apply");
  EXPECT_EQ(Write("22.3.0f4"), "written");
  Boot(kFirstBoot);
  EXPECT_EQ(Read(), "22.3.0f4");
}

// A boot id that is not one tells no reboot apart, and reading it never blocks.
TEST_F(SimulatorReboot, AnUnreadableBootIdIsNoReboot) {
  Configure("keep_old");
  Boot(kFirstBoot);
  const std::string first = Write(kWritten);
  if (!skipped_.empty()) GTEST_SKIP() << "no private mount namespace here: " << skipped_;
  ASSERT_EQ(first, "written");
  ASSERT_EQ(::mkfifo(folder_.Path("fifo").c_str(), 0644), 0);
  const std::string tooLong = folder_.Write("long", std::string(kSecondBoot) + std::string(kThirdBoot) + "\n");
  const std::string notAnId = folder_.Write("word", "second boot\n");
  const std::string empty = folder_.Write("empty", "");
  for (const std::string& file : {folder_.Path("fifo"), tooLong, notAnId, empty}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(Run("read", file), kWritten);
  }
}

}  // namespace
