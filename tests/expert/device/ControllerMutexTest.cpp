/*
 * Runs the probe program once for each flag content and compares the line it prints with the locks
 * expected, then asks a lock made in this process the same question directly. The probe has to be
 * a child process because the flag is read once per process.
 */
#include "source/cControllerMutex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using nQxControllerSysApiExpert_16_2::cControllerMutex;

// What a fresh process's locks chose, with the kernel flag file set as given.
std::string LocksChosenWithFlag(const std::string& flag) {
  const std::string command = "'" QX_MUTEX_PROBE "' '" + flag + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "cannot start the probe";
  char output[256] = {};
  const std::size_t n = std::fread(output, 1, sizeof output - 1, pipe);
  EXPECT_EQ(pclose(pipe), 0);
  return std::string(output, n);
}

TEST(ControllerMutex, EveryItemLockInheritsWhateverTheKernelFlagSays) {
  struct Case {
    const char* name;
    const char* flag;  // the content of /sys/kernel/realtime; "absent": no file
    const char* chosen;
  };
  constexpr Case kCases[] = {
      {"real-time kernel", "1\n", "firmware=1 property=1\n"},
      {"flag says not real-time", "0\n", "firmware=1 property=1\n"},
      {"kernel without the flag", "absent", "firmware=1 property=1\n"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    const std::string chosen = LocksChosenWithFlag(row.flag);
    // The probe prints a skip line where it may not mount over /sys/kernel. The macro returns from
    // the test, so the remaining rows are not run either.
    if (chosen.rfind("skip:", 0) == 0) GTEST_SKIP() << chosen;
    EXPECT_EQ(chosen, row.chosen);
  }
}

TEST(ControllerMutex, ItemLocksInheritOnTheRunningKernelToo) {
  EXPECT_TRUE(cControllerMutex().UsesPriorityInheritance());
}

}  // namespace
