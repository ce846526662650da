#include "tools/common/AtomicFileWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/TempDir.h"

namespace {

using qxtest::ReadFile;
using qxtest::TempDir;
using qxtest::WriteFile;
using qxtools::AtomicFileOptions;
using qxtools::FileWriteError;
using qxtools::WriteFileAtomically;

std::size_t EntriesIn(const std::filesystem::path& dir) {
  std::size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    (void)entry;
    ++n;
  }
  return n;
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The error a write into `path` raises; 0 when it raises none.
int ErrorOfWrite(const std::string& path, AtomicFileOptions options) {
  try {
    WriteFileAtomically(path, "new", options);
  } catch (const FileWriteError& e) {
    return e.Error();
  }
  return 0;
}

TEST(AtomicFileWriter, WritesANewFileWithItsModeAndLeavesNoTemporaryBehind) {
  TempDir dir;
  WriteFileAtomically(dir.Path("out.bin"), std::string_view("ab\0c", 4), {});
  EXPECT_EQ(ReadFile(dir.Path("out.bin")), std::string("ab\0c", 4));
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(ModeOf(dir.Path("out.bin")), 0666 & ~mask) << "the mode a plain create gives";

  AtomicFileOptions shared;
  shared.hiddenTemporary = true;
  shared.mode = 0644;
  shared.syncFolder = true;
  WriteFileAtomically(dir.Path("shared.prom"), "x 1\n", shared);
  EXPECT_EQ(ReadFile(dir.Path("shared.prom")), "x 1\n");
  EXPECT_EQ(ModeOf(dir.Path("shared.prom")), 0644u);
  EXPECT_EQ(EntriesIn(dir.path()), 2u);
}

TEST(AtomicFileWriter, ExistingFileIsKeptUnlessOverwriteIsAsked) {
  TempDir dir;
  const std::string out = dir.Path("out.bin");
  WriteFile(out, "old");
  EXPECT_EQ(ErrorOfWrite(out, {}), EEXIST) << "an existing file was replaced";
  EXPECT_EQ(ReadFile(out), "old");
  EXPECT_EQ(EntriesIn(dir.path()), 1u);

  AtomicFileOptions overwrite;
  overwrite.overwrite = true;
  EXPECT_EQ(ErrorOfWrite(out, overwrite), 0);
  EXPECT_EQ(ReadFile(out), "new");
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(AtomicFileWriter, OverwriteReplacesOnlyARegularFile) {
  TempDir dir;
  AtomicFileOptions overwrite;
  overwrite.overwrite = true;
  const std::string fifo = dir.Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string folder = dir.Path("folder");
  std::filesystem::create_directory(folder);
  WriteFile(dir.Path("target"), "old");
  const std::string link = dir.Path("link");
  std::filesystem::create_symlink(dir.Path("target"), link);
  for (const std::string& path : {fifo, folder, link}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(ErrorOfWrite(path, overwrite), EINVAL);
    EXPECT_EQ(std::filesystem::symlink_status(path).type() == std::filesystem::file_type::regular, false);
  }
  EXPECT_EQ(ReadFile(dir.Path("target")), "old") << "written through the link";
  EXPECT_EQ(EntriesIn(dir.path()), 4u) << "a temporary file was left";
}

TEST(AtomicFileWriter, MissingDirectoryIsAnError) {
  TempDir dir;
  EXPECT_EQ(ErrorOfWrite(dir.Path("no/such/out.bin"), {}), ENOENT) << "written into a missing directory";
}

}  // namespace
