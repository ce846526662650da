// The plug-in's binding of the action-lock service, against services that spell the
// functions' names either way and one that lacks a function: each begin takes the
// lock through whichever name exists, or is refused naming what is missing, before
// any lock is taken.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>

#include "tests/driver/SimulatedDriver.h"

namespace {

struct BindingCase {
  const char* service;  // folder of the libSysLatch.so.5 the loader finds
  const char* expected;
};

const BindingCase kCases[] = {
    {QX_SYSLATCH_DIR, "0\n\nID\n"},
    {QX_SYSLATCH_DIR "/variants/mutable-inputs", "0\n\nID\n"},
    {QX_SYSLATCH_DIR "/variants/no-remove",
     "80040385\n{\"file\":\"source/cControllerDevice\",\"line\":687,\"component\":\"qxcntsae\","
     "\"missing_function\":\"RemoveActionLock\"}\nfree\n"},
};

std::string RunProbe(const std::string& serviceFolder, const std::string& latch, const std::string& scratch) {
  const std::string command = "env -u QXSIM_CONFIG -u QXSIM_STATE SYSLATCH_DIR='" + latch + "' LD_LIBRARY_PATH='" +
                              serviceFolder + ":" QX_SIM_DRIVER_DIR "' '" QX_LOCK_BINDING_PROBE "' '" + scratch + "'";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "cannot start " + command;
  char chunk[4096];
  while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
  const int status = pclose(pipe);
  return status == 0 ? output : output + "exit status " + std::to_string(status);
}

TEST(LockBinding, EitherSpellingIsBoundAndAMissingFunctionRefusesTheBeginCleanly) {
  if (geteuid() != 0) GTEST_SKIP() << "the marker file's private mount namespace needs an effective user id of 0";
  for (const BindingCase& c : kCases) {
    const qxtest::TempDir latch;
    const qxtest::TempDir scratch;
    const std::string output = RunProbe(c.service, latch.path(), scratch.path());
    if (output.rfind("skip:", 0) == 0) GTEST_SKIP() << output;
    // The service read the lock's identifier text whole, through its own view of the string.
    const std::regex id("\\{[0-9A-F]{8}-[0-9A-F]{4}-1[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
    EXPECT_EQ(std::regex_replace(output, id, "ID"), c.expected) << c.service;
  }
}

}  // namespace
