/*
 * Checks how the realtime flag is read from a file, that the cached answer agrees with the system
 * file, and that mutexes choose their protocol from that answer. File cases use a temporary
 * folder, while the kernel tests depend on the running machine and so compare two answers instead
 * of expecting a fixed one.
 */
#include <gtest/gtest.h>

#include <string>

#include "qx/util/RealtimeKernel.h"
#include "qx/util/RecursiveMutex.h"
#include "tests/support/TempDir.h"

namespace qx::util {
namespace {

// A private folder of real files, removed afterwards.
class RealtimeFlag : public ::testing::Test {
 protected:
  std::string Write(const char* name, const std::string& content) { return folder_.Write(name, content); }

  qxtest::TempDir folder_{"qxutil-rt"};
  // Initialised from folder_, so it must stay declared after it.
  const std::string dir_ = folder_.path().string();
};

struct FlagCase {
  const char* name;
  const char* content;
  bool realtime;
};

// Only the first character counts: "1\n" is true, but " 1" is false because a space comes first.
// The row names also serve as file names.
constexpr FlagCase kFlagCases[] = {
    {"one", "1", true},   {"one with newline", "1\n", true}, {"zero", "0\n", false},
    {"empty", "", false}, {"other text", "yes", false},      {"one later", " 1", false},
};

TEST_F(RealtimeFlag, OnlyALeadingOneMarksARealtimeKernel) {
  for (const auto& row : kFlagCases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ReadRealtimeFlag(Write(row.name, row.content).c_str()), row.realtime);
  }
}

TEST_F(RealtimeFlag, MissingFileOrFolderIsNotRealtime) {
  EXPECT_FALSE(ReadRealtimeFlag((dir_ + "/absent").c_str()));
  // The path exists but is a folder, so it yields no content to read.
  EXPECT_FALSE(ReadRealtimeFlag(dir_.c_str()));
}

TEST(RealtimeKernel, CachedValueMatchesTheSystemFile) {
  const bool first = IsRealtimeKernel();
  EXPECT_EQ(first, ReadRealtimeFlag("/sys/kernel/realtime"));
  EXPECT_EQ(IsRealtimeKernel(), first);
}

TEST(RealtimeKernel, MutexesUsePriorityInheritanceExactlyOnRealtimeKernels) {
  const RecursiveMutex chosen;
  EXPECT_EQ(chosen.UsesPriorityInheritance(), IsRealtimeKernel());
  // An explicit argument overrides the kernel's answer, so both protocols are tested on any
  // machine.
  for (bool inherit : {false, true}) {
    SCOPED_TRACE(inherit);
    RecursiveMutex m(inherit);
    EXPECT_EQ(m.UsesPriorityInheritance(), inherit);
    m.Lock();
    m.Lock();
    // Two locks by one thread count as depth 2, so both unlocks are needed to reach 0.
    EXPECT_EQ(m.HeldDepth(), 2);
    m.Unlock();
    m.Unlock();
    EXPECT_EQ(m.HeldDepth(), 0);
  }
}

}  // namespace
}  // namespace qx::util
