/*
 * Builds a file under a temporary name beside its target, flushes it, and only then gives it the
 * target's name. The one-shot function and the piecewise class drive the same temporary file
 * through Write, Finish and Publish, in that order. A failure at any step throws and leaves the
 * cleanup to the temporary file's destructor.
 */
#include "tools/qxfw/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "tools/qxfw/ToolError.h"

namespace qxfwtool {

void WriteAll(int fd, std::string_view bytes, const std::string& name) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // Zero counts as a failure too, since retrying a write that makes no progress could loop
    // forever.
    if (written <= 0) throw ToolError(qxtools::ExitCode::kFileError, ErrnoText("cannot write " + name));
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// The temporary file: closed and removed unless it was given its final name.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& target) : name_(target + ".XXXXXX") {
    // mkstemp replaces the X's in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> pattern(name_.begin(), name_.end());
    pattern.push_back('\0');
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) throw ToolError(qxtools::ExitCode::kFileError, ErrnoText("cannot create a file beside " + target));
    name_.assign(pattern.data());
    // mkstemp creates 0600; give the file the mode a plain create would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    CloseQuietly();
    if (!kept_) ::unlink(name_.c_str());
  }

  void Write(std::string_view bytes) { WriteAll(fd_, bytes, name_); }

  void Finish() {
    if (::fsync(fd_) != 0) throw ToolError(qxtools::ExitCode::kFileError, ErrnoText("cannot flush " + name_));
    // Forgotten before the close, so that the destructor cannot close the number a second time,
    // even when close reports an error.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw ToolError(qxtools::ExitCode::kFileError, ErrnoText("cannot close " + name_));
  }

  // rename replaces an existing target; link refuses one atomically.
  void Publish(const std::string& target, bool overwrite) {
    if (overwrite) {
      if (::rename(name_.c_str(), target.c_str()) != 0) {
        throw ToolError(qxtools::ExitCode::kFileError, ErrnoText("cannot rename to " + target));
      }
      // The temporary name is gone after the rename, so the destructor has nothing to unlink.
      kept_ = true;
      return;
    }
    // After a link both names refer to the file; kept_ stays false so that the destructor removes
    // the temporary one.
    if (::link(name_.c_str(), target.c_str()) != 0) {
      if (errno == EEXIST)
        throw ToolError(qxtools::ExitCode::kFileError, target + " exists (use --force to replace it)");
      throw ToolError(qxtools::ExitCode::kFileError, ErrnoText("cannot create " + target));
    }
  }

 private:
  void CloseQuietly() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::string name_;
  int fd_ = -1;
  bool kept_ = false;
};

void WriteFileAtomically(const std::string& path, std::string_view bytes, bool overwrite) {
  TemporaryFile temporary(path);
  temporary.Write(bytes);
  temporary.Finish();
  temporary.Publish(path, overwrite);
}

AtomicFileOutput::AtomicFileOutput(const std::string& path, bool overwrite)
    : path_(path), overwrite_(overwrite), temporary_(std::make_unique<TemporaryFile>(path)) {}

// Defined here because unique_ptr needs the complete TemporaryFile to delete it.
AtomicFileOutput::~AtomicFileOutput() = default;

void AtomicFileOutput::Write(std::string_view bytes) { temporary_->Write(bytes); }

void AtomicFileOutput::Commit() {
  temporary_->Finish();
  temporary_->Publish(path_, overwrite_);
}

}  // namespace qxfwtool
