#include "simulations/syslatch/LatchFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace syslatch {

namespace {

constexpr mode_t kDirectoryMode = 0755;
constexpr mode_t kFileMode = 0644;
constexpr int kCommonFlags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

UniqueFd OpenDirectory(const std::string& path, bool create, int& error) {
  if (create && ::mkdir(path.c_str(), kDirectoryMode) == 0) {
    UniqueFd created(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (created.valid()) ::fchmod(created.get(), kDirectoryMode);  // whatever the umask
    if (!created.valid()) error = -errno;
    return created;
  }
  if (create && errno != EEXIST) {
    error = -errno;
    return UniqueFd();
  }
  UniqueFd directory(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!directory.valid()) error = -errno;
  return directory;
}

// Only a plain file with a single name: a hard link could point at anything.
bool IsPlainFile(int fd, int& error) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    error = -errno;
    return false;
  }
  if (!S_ISREG(status.st_mode) || status.st_nlink != 1) {
    error = -EINVAL;
    return false;
  }
  return true;
}

UniqueFd Checked(UniqueFd file, int& error) {
  if (!file.valid()) {
    error = -errno;
    return file;
  }
  if (!IsPlainFile(file.get(), error)) file.reset();
  return file;
}

}  // namespace

std::string LatchDirectory() {
  const char* configured = std::getenv(kDirectoryVariable);
  return configured != nullptr && configured[0] != '\0' ? std::string(configured) : std::string(kDefaultDirectory);
}

UniqueFd OpenLockFileForWriting(int& error) {
  error = 0;
  const UniqueFd directory = OpenDirectory(LatchDirectory(), true, error);
  if (!directory.valid()) return UniqueFd();
  UniqueFd created(::openat(directory.get(), kLockFileName, O_RDWR | O_CREAT | O_EXCL | kCommonFlags, kFileMode));
  if (created.valid()) {
    ::fchmod(created.get(), kFileMode);
    return Checked(std::move(created), error);
  }
  if (errno != EEXIST) {
    error = -errno;
    return UniqueFd();
  }
  return Checked(UniqueFd(::openat(directory.get(), kLockFileName, O_RDWR | kCommonFlags)), error);
}

UniqueFd OpenLockFileForReading(int& error) {
  error = 0;
  const UniqueFd directory = OpenDirectory(LatchDirectory(), false, error);
  if (!directory.valid()) return UniqueFd();
  return Checked(UniqueFd(::openat(directory.get(), kLockFileName, O_RDONLY | kCommonFlags)), error);
}

std::string ReadRecordedId(int fd) {
  char buffer[kMaxIdLength + 1];
  const ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
  if (got <= 0) return std::string();
  std::string text(buffer, static_cast<std::size_t>(got));
  const std::size_t end = text.find('\n');
  if (end != std::string::npos) text.resize(end);
  return IsUsableId(text) ? text : std::string();
}

bool IsUsableId(const std::string& id) {
  if (id.empty() || id.size() > kMaxIdLength) return false;
  for (const char c : id) {
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

}  // namespace syslatch
