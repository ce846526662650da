#include "tools/qxfw/AtomicFileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TempDir.h"
#include "tools/qxfw/ToolError.h"

namespace {

using qxfwtool::WriteFileAtomically;
using qxtest::ReadFile;
using qxtest::TempDir;
using qxtest::WriteFile;

std::size_t EntriesIn(const std::filesystem::path& dir) {
  std::size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    (void)entry;
    ++n;
  }
  return n;
}

TEST(AtomicFileWriter, WritesANewFileAndLeavesNoTemporaryBehind) {
  TempDir dir;
  // The length of 4 is spelled out because a NUL sits inside the literal; without it the text
  // would end after two bytes.
  WriteFileAtomically(dir.Path("out.bin"), std::string_view("ab\0c", 4), false);
  EXPECT_EQ(ReadFile(dir.Path("out.bin")), std::string("ab\0c", 4));
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(AtomicFileWriter, ExistingFileIsKeptUnlessOverwriteIsAsked) {
  TempDir dir;
  const std::string out = dir.Path("out.bin");
  WriteFile(out, "old");
  try {
    WriteFileAtomically(out, "new", false);
    FAIL() << "an existing file was replaced";
  } catch (const qxfwtool::ToolError& e) {
    EXPECT_EQ(e.Code(), qxtools::ExitCode::kFileError);
  }
  EXPECT_EQ(ReadFile(out), "old");
  EXPECT_EQ(EntriesIn(dir.path()), 1u);

  WriteFileAtomically(out, "new", true);
  EXPECT_EQ(ReadFile(out), "new");
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(AtomicFileWriter, MissingDirectoryIsAFileError) {
  TempDir dir;
  try {
    WriteFileAtomically(dir.Path("no/such/out.bin"), "x", false);
    FAIL() << "written into a missing directory";
  } catch (const qxfwtool::ToolError& e) {
    EXPECT_EQ(e.Code(), qxtools::ExitCode::kFileError);
  }
}

}  // namespace
