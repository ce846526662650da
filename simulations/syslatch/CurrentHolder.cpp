/*
 * Answers from the lock file alone: probes it for a lock first, and reads the recorded id only if
 * one is found.
 */
#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "simulations/syslatch/LatchFiles.h"
#include "simulations/syslatch/SysLatch.h"

namespace {

// Tests for a lock without taking one, so a query never makes an Obtain fail.
bool IsLocked(int fd, int& error) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  // The zero start and length cover the whole file; the kernel sets l_type to F_UNLCK when nothing
  // conflicts.
  if (::fcntl(fd, F_OFD_GETLK, &probe) != 0) {
    error = -errno;
    return false;
  }
  return probe.l_type != F_UNLCK;
}

int CurrentHolder(char* buffer, std::size_t size) {
  int error = 0;
  const syslatch::UniqueFd file = syslatch::OpenLockFileForReading(error);
  if (!file.valid()) return error == -ENOENT ? 0 : error;
  // Unlocked leaves error at 0, so this also reports no holder.
  if (!IsLocked(file.get(), error)) return error;
  const std::string id = syslatch::ReadRecordedId(file.get());
  if (id.empty()) return 0;  // being released right now
  // The terminator needs room too: a 5-character id takes size 6.
  if (buffer == nullptr || size <= id.size()) return -ERANGE;
  std::memcpy(buffer, id.c_str(), id.size() + 1);
  return static_cast<int>(id.size());
}

}  // namespace

extern "C" int SysLatchCurrentHolder(char* buffer, std::size_t size) {
  try {
    return CurrentHolder(buffer, size);
  } catch (...) {
    return -ENOMEM;
  }
}
