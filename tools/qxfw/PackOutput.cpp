#include "tools/qxfw/PackOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/common/FileNameText.h"
#include "tools/common/WriteAll.h"
#include "tools/qxfw/ToolError.h"

namespace qxfwtool {

namespace {

constexpr const char* kStandardOutput = "-";

[[noreturn]] void FileError(const std::string& message) { throw ToolError(qxtools::ExitCode::kFileError, message); }

// The shared writer's failures are this tool's file errors.
template <class Step>
void AsFileError(const Step& step) {
  try {
    step();
  } catch (const qxtools::FileWriteError& e) {
    FileError(std::string(e.what()) + (e.Error() == EEXIST ? " (use --force to replace it)" : ""));
  }
}

bool WrittenInPlace(mode_t mode) { return S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode); }

[[noreturn]] void RefuseNode(const std::string& path) {
  FileError(qxtools::FileNameText(path) + " is neither a regular file nor a device or FIFO; name a file to write");
}

// A link is followed, as /dev/stdout must be; any other name is opened as it
// stands. O_NONBLOCK: a FIFO nobody reads fails at once instead of waiting.
qxtools::UniqueFd OpenInPlace(const std::string& path, bool link) {
  const int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (link ? O_TRUNC : O_NOFOLLOW);
  qxtools::UniqueFd fd(::open(path.c_str(), flags));
  if (!fd) {
    const int error = errno;
    struct stat node {};
    if (error == ENXIO && ::stat(path.c_str(), &node) == 0 && S_ISFIFO(node.st_mode)) {
      FileError("cannot write " + qxtools::FileNameText(path) + ": no process reads it (start the reader first)");
    }
    if (error == EISDIR) RefuseNode(path);
    FileError("cannot open " + qxtools::FileNameText(path) + ": " + std::strerror(error));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) FileError(ErrnoText("cannot stat " + qxtools::FileNameText(path)));
  // Through a link a regular file (standard output redirected to one) is written
  // as a shell would; a name that became a regular file meanwhile is not.
  if (!WrittenInPlace(info.st_mode) && !(link && S_ISREG(info.st_mode))) RefuseNode(path);
  // The writes themselves wait for a slow reader.
  const int status = ::fcntl(fd.get(), F_GETFL);
  if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
    FileError(ErrnoText("cannot set up " + qxtools::FileNameText(path)));
  }
  return fd;
}

}  // namespace

PackOutput::PackOutput(const std::string& path, bool overwrite)
    : shown_(path == kStandardOutput ? std::string("standard output") : qxtools::FileNameText(path)) {
  if (path == kStandardOutput) return;
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (!overwrite) FileError(qxtools::FileNameText(path) + " exists (use --force to write into it)");
    const bool link = S_ISLNK(info.st_mode);
    struct stat target {};
    if (link && ::stat(path.c_str(), &target) == 0 && (S_ISDIR(target.st_mode) || S_ISSOCK(target.st_mode))) {
      RefuseNode(path);
    }
    if (!link && !WrittenInPlace(info.st_mode)) RefuseNode(path);
    inPlace_ = OpenInPlace(path, link);
    return;
  }
  qxtools::AtomicFileOptions options;
  options.overwrite = overwrite;
  AsFileError([&] { file_ = std::make_unique<qxtools::AtomicFileOutput>(path, options); });
}

void PackOutput::Write(std::string_view bytes) {
  if (file_) {
    AsFileError([&] { file_->Write(bytes); });
    return;
  }
  const int fd = inPlace_ ? inPlace_.get() : STDOUT_FILENO;
  if (const int wrote = qxtools::WriteAll(fd, bytes); wrote != 0) {
    FileError("cannot write " + shown_ + ": " + std::strerror(-wrote));
  }
}

void PackOutput::Commit() {
  if (file_) {
    AsFileError([&] { file_->Commit(); });
    return;
  }
  // A device reports some write errors only when it is closed.
  if (inPlace_ && ::close(inPlace_.release()) != 0) FileError(ErrnoText("cannot write " + shown_));
}

}  // namespace qxfwtool
