/*
 * Opens record files by descriptor and judges what was really opened, not what the path named a
 * moment before. OpenRecord reports a failure through its result rather than by throwing.
 * LockBriefly and StillNamedBy then work on the open descriptor.
 */
#include "tools/qxhost/records/RecordFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace qxhost {

namespace {

constexpr int kFlags = O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
// 50 tries with 49 pauses of 20 ms between them make about 0.98 s at most.
constexpr int kLockAttempts = 50;
constexpr long kLockPauseNs = 20L * 1000 * 1000;

RecordOpen Failed(const std::string& path, int error, const std::string& problem) {
  RecordOpen opened;
  opened.error = error;
  opened.problem = problem.empty() ? "open " + path + ": " + std::strerror(error) : problem;
  return opened;
}

}  // namespace

RecordOpen OpenRecord(const std::string& path, int access, int createMode) {
  RecordOpen opened;
  if (createMode >= 0) {
    // O_EXCL makes this succeed only for a file created here, whose mode can then be set whoever
    // runs the tool. EEXIST is no failure: the plain open below takes the existing file.
    opened.fd.reset(::open(path.c_str(), access | kFlags | O_CREAT | O_EXCL, static_cast<mode_t>(createMode)));
    if (opened.fd && ::fchmod(opened.fd.get(), static_cast<mode_t>(createMode)) != 0) {
      return Failed(path, errno, "chmod " + path + ": " + std::strerror(errno));
    }
    if (!opened.fd && errno != EEXIST) return Failed(path, errno, "");
  }
  if (!opened.fd) opened.fd.reset(::open(path.c_str(), access | kFlags));
  if (!opened.fd) {
    // A FIFO without a reader answers ENXIO to a writer; a symbolic link ELOOP.
    if (errno == ENXIO || errno == ELOOP) return Failed(path, errno, path + " is not a regular file");
    return Failed(path, errno, "");
  }
  struct stat status {};
  if (::fstat(opened.fd.get(), &status) != 0) return Failed(path, errno, "");
  // EINVAL marks the wrong kind of file; UpdateLock's constructor tells this case from other open
  // failures by it.
  if (!S_ISREG(status.st_mode)) return Failed(path, EINVAL, path + " is not a regular file");
  // One an older version made with the umask's mode: its owner mends it.
  if (createMode >= 0 && (status.st_mode & 07777) != static_cast<mode_t>(createMode) &&
      status.st_uid == ::geteuid() && ::fchmod(opened.fd.get(), static_cast<mode_t>(createMode)) != 0) {
    return Failed(path, errno, "chmod " + path + ": " + std::strerror(errno));
  }
  return opened;
}

bool LockBriefly(int fd, int operation) {
  for (int attempt = 0;; ++attempt) {
    if (::flock(fd, operation | LOCK_NB) == 0) return true;
    // Only a lock held elsewhere or an interrupting signal is worth another try; other errors
    // would not pass with time.
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (attempt + 1 >= kLockAttempts) return false;
    const timespec pause{0, kLockPauseNs};
    ::nanosleep(&pause, nullptr);
  }
}

bool StillNamedBy(int fd, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  // lstat looks at the name itself, so a symbolic link put at the path counts as another file even
  // when it leads to this one.
  return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

}  // namespace qxhost
