#include "simulations/syslatch/LatchFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace syslatch {

namespace {

constexpr mode_t kDirectoryMode = 0755;
// Only the lock's users may open the file: anyone who can open it can also
// take a read lock on it, and that blocks every holder.
constexpr mode_t kFileMode = 0660;
constexpr int kCommonFlags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

// Root, or the caller itself.
bool TrustedOwner(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

// Nobody but the lock's users may put another file in the folder's place: not
// writable by everyone, and owned by root or the caller. A group that may write
// it (a folder made at boot for the lock's group) is the lock's users.
bool SafeDirectory(int fd, struct stat& status, int& error) {
  if (::fstat(fd, &status) != 0) {
    error = -errno;
    return false;
  }
  if ((status.st_mode & S_IWOTH) != 0 || !TrustedOwner(status.st_uid)) {
    error = -EPERM;
    return false;
  }
  // Without the sticky bit any member could remove the holder's file and so free its lock.
  if ((status.st_mode & S_IWGRP) != 0 && (status.st_mode & S_ISVTX) == 0) {
    error = -EPERM;
    return false;
  }
  return true;
}

UniqueFd OpenDirectory(const std::string& path, bool create, struct stat& status, int& error) {
  UniqueFd directory;
  if (create && ::mkdir(path.c_str(), kDirectoryMode) == 0) {
    directory.reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (directory.valid()) ::fchmod(directory.get(), kDirectoryMode);  // whatever the umask
  } else if (create && errno != EEXIST) {
    error = -errno;
    return UniqueFd();
  } else {
    directory.reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  if (!directory.valid()) {
    error = -errno;
    return directory;
  }
  if (!SafeDirectory(directory.get(), status, error)) directory.reset();
  return directory;
}

// Only a plain file with a single name: a hard link could point at anything.
// Not writable by everyone, and owned by root, the caller, or (in a folder of
// root's that its group may write) one of that group.
bool IsSafeFile(int fd, const struct stat& folder, int& error) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    error = -errno;
    return false;
  }
  if (!S_ISREG(status.st_mode) || status.st_nlink != 1) {
    error = -EINVAL;
    return false;
  }
  const bool groupsFile = folder.st_uid == 0 && (folder.st_mode & S_IWGRP) != 0 && status.st_gid == folder.st_gid;
  if ((status.st_mode & S_IWOTH) != 0 || !(TrustedOwner(status.st_uid) || groupsFile)) {
    error = -EPERM;
    return false;
  }
  // A file left by an older service with looser modes: only its owner can mend it.
  if ((status.st_mode & 07777) != kFileMode && status.st_uid == ::geteuid()) ::fchmod(fd, kFileMode);
  return true;
}

UniqueFd Checked(UniqueFd file, const struct stat& folder, int& error) {
  if (!file.valid()) {
    error = -errno;
    return file;
  }
  if (!IsSafeFile(file.get(), folder, error)) file.reset();
  return file;
}

}  // namespace

std::string LatchDirectory() {
  const char* configured = std::getenv(kDirectoryVariable);
  return configured != nullptr && configured[0] != '\0' ? std::string(configured) : std::string(kDefaultDirectory);
}

UniqueFd OpenLockFileForWriting(int& error) {
  error = 0;
  struct stat folder {};
  const UniqueFd directory = OpenDirectory(LatchDirectory(), true, folder, error);
  if (!directory.valid()) return UniqueFd();
  UniqueFd created(::openat(directory.get(), kLockFileName, O_RDWR | O_CREAT | O_EXCL | kCommonFlags, kFileMode));
  if (created.valid()) {
    ::fchmod(created.get(), kFileMode);
    return Checked(std::move(created), folder, error);
  }
  if (errno != EEXIST) {
    error = -errno;
    return UniqueFd();
  }
  return Checked(UniqueFd(::openat(directory.get(), kLockFileName, O_RDWR | kCommonFlags)), folder, error);
}

UniqueFd OpenLockFileForReading(int& error) {
  error = 0;
  struct stat folder {};
  const UniqueFd directory = OpenDirectory(LatchDirectory(), false, folder, error);
  if (!directory.valid()) return UniqueFd();
  return Checked(UniqueFd(::openat(directory.get(), kLockFileName, O_RDONLY | kCommonFlags)), folder, error);
}

bool StillNamed(int fd) {
  struct stat opened {};
  struct stat named {};
  const std::string path = LatchDirectory() + "/" + kLockFileName;
  return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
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
