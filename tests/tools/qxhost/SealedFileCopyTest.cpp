// The tools' sealed copy of a file: the bytes as they were, unchangeable once
// taken, and a clear refusal for anything that is not a steady regular file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TempDir.h"
#include "tools/common/SealedFileCopy.h"

namespace {

using qxtools::FileRefused;
using qxtools::SealedFileCopy;
using Reason = FileRefused::Reason;

class SealedFileCopyTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& content) const { return folder_.Write(name, content); }

  const qxtest::TempDir folder_{"qx-copy"};
  const std::filesystem::path dir_ = folder_.path();
};

TEST_F(SealedFileCopyTest, HoldsTheBytesAsTheyWereAndCannotBeChangedAnyMore) {
  const std::string content("FileCRC::1\r\n\0payload", 20);
  const std::string path = Write("fw.bin", content);
  const SealedFileCopy copy(path, 1024);
  ASSERT_EQ(copy.size(), content.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.data()), copy.size()), content);
  EXPECT_EQ(copy.seals(), F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);

  // Rewritten and truncated afterwards: the copy keeps its bytes and stays readable.
  Write("fw.bin", "EVIL");
  ASSERT_EQ(::truncate(path.c_str(), 0), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.data()), copy.size()), content);
}

TEST_F(SealedFileCopyTest, AnEmptyFileIsNoBytes) {
  const SealedFileCopy copy(Write("empty.bin", ""), 1024);
  EXPECT_EQ(copy.size(), 0u);
  EXPECT_EQ(copy.data(), nullptr);
}

TEST_F(SealedFileCopyTest, RefusesWhatIsNoSteadyRegularFileWithoutWaiting) {
  const std::string fifo = (dir_ / "fifo.bin").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  struct Case {
    const char* name;
    std::string path;
    std::uint64_t maxSize;
    Reason reason;
  };
  const Case cases[] = {
      {"missing", (dir_ / "none.bin").string(), 1024, Reason::kUnreadable},
      {"a folder", dir_.string(), 1024, Reason::kUnreadable},
      {"a FIFO without a writer", fifo, 1024, Reason::kUnreadable},
      {"a device", "/dev/zero", 1024, Reason::kUnreadable},
      {"one byte over the limit", Write("big.bin", std::string(1025, 'x')), 1024, Reason::kTooLarge},
      // A regular file whose size says 0 but which reads more: not what was measured.
      {"content beyond the file's size", "/proc/self/status", 1 << 20, Reason::kChanged},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    try {
      const SealedFileCopy copy(row.path, row.maxSize);
      ADD_FAILURE() << "copied";
    } catch (const FileRefused& refused) {
      EXPECT_EQ(refused.reason(), row.reason) << refused.what();
      EXPECT_NE(std::string(refused.what()).find(row.path), std::string::npos) << refused.what();
    }
  }
  EXPECT_NO_THROW(SealedFileCopy(Write("limit.bin", std::string(1024, 'x')), 1024));
}

}  // namespace
