// The history file as several processes write it at once, and as a crash leaves it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "tools/qxhost/records/History.h"

namespace {

class HistoryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "qxhost-history-XXXXXX").string();
    // mkdtemp writes the name it made over the XXXXXX in pattern itself, so root_ can be taken
    // only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    setenv("QXHOST_ROOT", root_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("QXHOST_ROOT");
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::string root_;
};

TEST_F(HistoryFile, WritersInSeveralProcessesAtOnceLoseAndTearNoLine) {
  constexpr int kWriters = 4;
  constexpr int kEach = 150;
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Long lines, so a write that was not one piece would show.
      for (int n = 0; n < kEach; ++n) {
        if (!qxhost::AppendHistory({{"writer", w}, {"n", n}, {"pad", std::string(3000, 'a' + w)}}).stored) _exit(1);
      }
      _exit(0);
    }
    writers.push_back(pid);
  }
  for (const pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const qxhost::HistoryRead read = qxhost::ReadHistory();
  EXPECT_EQ(read.skipped, 0u);
  std::set<std::pair<int, int>> seen;
  for (const nlohmann::json& entry : read.entries) seen.insert({entry.value("writer", -1), entry.value("n", -1)});
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kWriters * kEach));
}

TEST_F(HistoryFile, ALineTornByACrashIsSkippedAndTheNextEntryStandsAlone) {
  ASSERT_TRUE(qxhost::AppendHistory({{"n", 1}}).stored);
  std::ofstream(qxhost::HistoryPath(), std::ios::app) << "{\"n\": 2, \"pa";
  ASSERT_TRUE(qxhost::AppendHistory({{"n", 3}}).stored);
  const qxhost::HistoryRead read = qxhost::ReadHistory();
  EXPECT_EQ(read.skipped, 1u);
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.entries[0].value("n", 0), 1);
  EXPECT_EQ(read.entries[1].value("n", 0), 3);
}

TEST_F(HistoryFile, LinesThatAreNoObjectOrFarTooLongAreSkipped) {
  std::filesystem::create_directories(root_ + "/var/lib/qxhost");
  std::ofstream(qxhost::HistoryPath()) << "[1,2]\n\"text\"\n{\"big\":\"" << std::string(100000, 'x') << "\"}\n\n";
  ASSERT_TRUE(qxhost::AppendHistory({{"n", 4}}).stored);
  const qxhost::HistoryRead read = qxhost::ReadHistory();
  EXPECT_EQ(read.skipped, 3u);
  ASSERT_EQ(read.entries.size(), 1u);
  EXPECT_EQ(read.entries[0].value("n", 0), 4);
}

}  // namespace
