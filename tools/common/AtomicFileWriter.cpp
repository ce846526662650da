#include "tools/common/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/common/UniqueFd.h"
#include "tools/common/WriteAll.h"

namespace qxtools {

namespace {

[[noreturn]] void Fail(const std::string& what, int error) {
  throw FileWriteError(what + ": " + std::strerror(error), error);
}

std::string FolderOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string TemporaryPattern(const std::string& target, bool hidden) {
  if (!hidden) return target + ".XXXXXX";
  const std::string::size_type slash = target.rfind('/');
  const std::string::size_type name = slash == std::string::npos ? 0 : slash + 1;
  return target.substr(0, name) + "." + target.substr(name) + ".XXXXXX";
}

}  // namespace

// The temporary file: closed and removed unless it was given its final name.
class TemporaryFile {
 public:
  TemporaryFile(const std::string& target, const AtomicFileOptions& options) {
    const std::string pattern = TemporaryPattern(target, options.hiddenTemporary);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_.reset(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd_) Fail("cannot create a file beside " + target, errno);
    name_.assign(name.data());
    // mkstemp creates 0600.
    mode_t mode = static_cast<mode_t>(options.mode);
    if (options.mode < 0) {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    if (::fchmod(fd_.get(), mode) != 0) Fail("cannot set the mode of " + name_, errno);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    fd_.reset();
    if (!kept_) ::unlink(name_.c_str());
  }

  void Write(std::string_view bytes) {
    if (const int wrote = WriteAll(fd_.get(), bytes); wrote != 0) Fail("cannot write " + name_, -wrote);
  }

  void Finish() {
    if (::fsync(fd_.get()) != 0) Fail("cannot flush " + name_, errno);
    if (::close(fd_.release()) != 0) Fail("cannot close " + name_, errno);
  }

  // rename replaces an existing target; link refuses one atomically.
  void Publish(const std::string& target, bool overwrite) {
    if (overwrite) {
      // A FIFO, folder or symbolic link in its place is someone else's: never replaced.
      struct stat existing {};
      if (::lstat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        throw FileWriteError(target + " is not a regular file", EINVAL);
      if (::rename(name_.c_str(), target.c_str()) != 0) Fail("cannot rename to " + target, errno);
      kept_ = true;
      return;
    }
    if (::link(name_.c_str(), target.c_str()) != 0) {
      if (errno == EEXIST) throw FileWriteError(target + " exists", EEXIST);
      Fail("cannot create " + target, errno);
    }
  }

 private:
  std::string name_;
  UniqueFd fd_;
  bool kept_ = false;
};

AtomicFileOutput::AtomicFileOutput(const std::string& path, AtomicFileOptions options)
    : path_(path), options_(options), temporary_(std::make_unique<TemporaryFile>(path, options)) {}

AtomicFileOutput::~AtomicFileOutput() = default;

void AtomicFileOutput::Write(std::string_view bytes) { temporary_->Write(bytes); }

void AtomicFileOutput::Commit() {
  temporary_->Finish();
  temporary_->Publish(path_, options_.overwrite);
  if (!options_.syncFolder) return;
  const UniqueFd folder(::open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) ::fsync(folder.get());
}

void WriteFileAtomically(const std::string& path, std::string_view bytes, AtomicFileOptions options) {
  AtomicFileOutput output(path, options);
  output.Write(bytes);
  output.Commit();
}

}  // namespace qxtools
