/*
 * Redirects standard error to a temporary file and checks what the debug print routine and the
 * process trace write there. The redirection works on the descriptor, so it catches output
 * whichever way it is written.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "includes/oskit/protons/thread/tConsoleTraceDestination.h"
#include "includes/oskit/protons/thread/tTrace.h"

namespace {

// Sends standard error to a temporary file for the fixture's life.
class CapturedStandardError : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qxtrace.XXXXXX";
    const int fd = ::mkstemp(pattern);
    ASSERT_GE(fd, 0);
    path_ = pattern;
    // Text buffered earlier must reach the real standard error before the descriptor is switched,
    // or it would land in the file.
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  void TearDown() override {
    Restore();
    ::unlink(path_.c_str());
  }
  std::string Captured() {
    // Ends the capture and flushes, so call this once, after the last output to be checked.
    Restore();
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  void Restore() {
    // Runs again from TearDown after Captured; the -1 makes that second call do nothing.
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  std::string path_;
  int saved_ = -1;
};

TEST_F(CapturedStandardError, PrintRoutineCutsAtItsBuffer) {
  const std::string longText(2000, 'x');
  // The returned length is that of the text after the cut, not the 2000 characters asked for.
  EXPECT_EQ(qxsdbg_printf("%s", longText.c_str()), 511);
  EXPECT_EQ(qxsdbg_printf("[%d]", 42), 4);
  EXPECT_EQ(Captured(), std::string(511, 'x') + "[42]");
}

TEST_F(CapturedStandardError, ProcessTraceExistsAndWritesThroughTheConsole) {
  nOSKIT000::ProcessTrace().write("trace line");
  EXPECT_EQ(Captured(), "trace line");
}

}  // namespace
