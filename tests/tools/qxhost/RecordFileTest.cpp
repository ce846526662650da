// Opening a record where someone else may have put something: only a regular
// file is taken, at once, and a new one gets exactly its mode.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "tools/qxhost/records/RecordFile.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a new, empty folder under the temp directory, so the names passed to Path()
// cannot meet leftovers of another run.
class RecordFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qxhost-record-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's in place, so the folder's real path is known
    // only once it has returned.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  std::string Path(const char* name) const { return folder_ + "/" + name; }
  std::string folder_;
};

TEST_F(RecordFile, OnlyARegularFileIsTakenAndNothingWaits) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    int access;
    bool taken;
  };
  const Case kCases[] = {
      {"a regular file", [](const std::string& p) { std::ofstream(p) << "x"; }, O_RDWR | O_APPEND, true},
      {"a FIFO, for writing", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }, O_WRONLY, false},
      {"a FIFO, for reading", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }, O_RDONLY, false},
      {"a symbolic link to a regular file",
       [this](const std::string& p) {
         std::ofstream(Path("target")) << "x";
         fs::create_symlink(Path("target"), p);
       },
       O_RDONLY, false},
      {"a folder", [](const std::string& p) { fs::create_directory(p); }, O_RDONLY, false},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    const std::string path = Path("record");
    std::error_code ignored;
    // The rows share one name, and mkfifo and create_symlink fail where something already lies.
    // The link's target has to go by itself, because removing a link leaves what it points to.
    fs::remove_all(path, ignored);
    fs::remove(Path("target"), ignored);
    row.make(path);
    const qxhost::RecordOpen opened = qxhost::OpenRecord(path, row.access, 0644);
    // Opening a FIFO with nobody at its other end would normally block, so coming back from this
    // call is part of what the row checks.
    EXPECT_EQ(static_cast<bool>(opened.fd), row.taken) << opened.problem;
    if (!row.taken) {
      EXPECT_NE(opened.problem.find(path), std::string::npos) << opened.problem;
    }
  }
}

TEST_F(RecordFile, ANewFileHasItsModeWhateverTheUmask) {
  // With this umask a plain open would turn 0664 into 0600. The umask belongs to the whole
  // process, so it is put back before an assertion can leave the test.
  const mode_t before = ::umask(077);
  const qxhost::RecordOpen opened = qxhost::OpenRecord(Path("made"), O_WRONLY, 0664);
  ::umask(before);
  ASSERT_TRUE(opened.fd) << opened.problem;
  struct stat status {};
  ASSERT_EQ(::stat(Path("made").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0664u);
}

// A lock taken on a file whose name now leads elsewhere keeps nobody out.
TEST_F(RecordFile, TheNameMustStillLeadToTheOpenedFile) {
  const std::string path = Path("lock");
  std::ofstream(path) << "";
  const qxhost::RecordOpen opened = qxhost::OpenRecord(path, O_RDWR);
  ASSERT_TRUE(opened.fd);
  EXPECT_TRUE(qxhost::StillNamedBy(opened.fd.get(), path));
  std::ofstream(Path("other")) << "";
  // The rename puts a different inode under the name, while the descriptor still holds the first
  // file. The later removal covers a name that leads nowhere.
  fs::rename(Path("other"), path);
  EXPECT_FALSE(qxhost::StillNamedBy(opened.fd.get(), path));
  fs::remove(path);
  EXPECT_FALSE(qxhost::StillNamedBy(opened.fd.get(), path));
}

}  // namespace
