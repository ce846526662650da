// The lock is an open-file-description lock on the service's file: the kernel
// drops it when the holder closes the file or dies, so a crash leaves no stale lock.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "simulations/syslatch/ForeignString.h"
#include "simulations/syslatch/LatchFiles.h"
#include "simulations/syslatch/SysLatch.h"

namespace syslatch {
namespace {

// This process's grant: the ids it was given, the first recorded in the file.
// The pid tells a forked child that the grant is its parent's.
struct Grant {
  UniqueFd file;
  std::vector<std::string> ids;
  pid_t owner = 0;
};

// Whether a process that holds the lock is granted further ids, as a
// platform service may be.
bool GrantsSecondLock() {
  const char* setting = std::getenv(kGrantSecondVariable);
  return setting != nullptr && std::strcmp(setting, "1") == 0;
}

std::mutex& GrantMutex() {
  static std::mutex mutex;
  return mutex;
}

Grant& ProcessGrant() {
  static Grant grant;
  return grant;
}

// A copy inherited through fork belongs to the parent: drop our descriptor
// without touching the file (the parent's lock stays).
void ForgetInheritedGrant(Grant& grant) {
  if (grant.file.valid() && grant.owner != ::getpid()) {
    grant.file.reset();
    grant.ids.clear();
  }
}

constexpr int kReplacedAttempts = 8;

bool TryLock(int fd) {
  struct flock request {};
  request.l_type = F_WRLCK;
  request.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &request) == 0;
}

// Overwrites before it cuts, so a reader sees the old or the new id, never nothing.
int RecordId(int fd, const std::string& id) {
  const std::string line = id + '\n';
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t wrote = ::pwrite(fd, line.data() + done, line.size() - done, static_cast<off_t>(done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return wrote < 0 ? -errno : -EIO;
    done += static_cast<std::size_t>(wrote);
  }
  return ::ftruncate(fd, static_cast<off_t>(line.size())) == 0 ? 0 : -errno;
}

// The holder's answer; a caller's wide string is only ever replaced whole.
int Answer(CallerWString& holder, const std::string& ascii) {
  return WriteForeign(&holder, std::wstring(ascii.begin(), ascii.end())) ? 0 : -ENOMEM;
}

std::int32_t Obtain(const CallerString& id, CallerWString& holder) {
  std::wstring unused;
  if (!ReadForeign(&holder, kMaxIdLength, unused)) return -EINVAL;
  if (const int emptied = Answer(holder, std::string()); emptied != 0) return emptied;
  std::string wanted;
  if (!ReadForeign(&id, kMaxIdLength, wanted) || !IsUsableId(wanted)) return -EINVAL;

  const std::lock_guard<std::mutex> hold(GrantMutex());
  Grant& grant = ProcessGrant();
  ForgetInheritedGrant(grant);
  // One holder at a time, this process included.
  if (grant.file.valid()) {
    if (GrantsSecondLock() && std::find(grant.ids.begin(), grant.ids.end(), wanted) == grant.ids.end()) {
      grant.ids.push_back(wanted);
      return 0;
    }
    const int answered = Answer(holder, grant.ids.front());
    return answered != 0 ? answered : -EBUSY;
  }

  // Locked, then checked that the name still leads to it: a lock on a file
  // removed or replaced meanwhile keeps nobody out.
  UniqueFd file;
  for (int attempt = 1; !file.valid(); ++attempt) {
    int error = 0;
    UniqueFd opened = OpenLockFileForWriting(error);
    if (!opened.valid()) return error;
    if (!TryLock(opened.get())) {
      const int reason = errno;
      if (reason != EAGAIN && reason != EACCES) return -reason;
      const int answered = Answer(holder, ReadRecordedId(opened.get()));
      return answered != 0 ? answered : -EBUSY;
    }
    if (StillNamed(opened.get())) {
      file = std::move(opened);
    } else if (attempt == kReplacedAttempts) {
      return -EBUSY;
    }
  }
  // Under the folder's sticky bit only the file's owner may remove it: root's
  // lock in a member's file would be the member's to free.
  struct stat status {};
  if (::geteuid() == 0 && ::fstat(file.get(), &status) == 0 && status.st_uid != 0 &&
      ::fchown(file.get(), 0, static_cast<gid_t>(-1)) != 0) {
    return -errno;
  }
  if (const int written = RecordId(file.get(), wanted); written != 0) return written;  // closing unlocks

  grant.file = std::move(file);
  grant.ids.assign(1, wanted);
  grant.owner = ::getpid();
  return 0;
}

[[maybe_unused]] std::int32_t Remove(const CallerString& id) {
  std::string given;
  if (!ReadForeign(&id, kMaxIdLength, given)) return -EINVAL;
  const std::lock_guard<std::mutex> hold(GrantMutex());
  Grant& grant = ProcessGrant();
  ForgetInheritedGrant(grant);
  const auto found = std::find(grant.ids.begin(), grant.ids.end(), given);
  if (!grant.file.valid() || found == grant.ids.end()) return -ENOENT;
  const bool recorded = found == grant.ids.begin();
  grant.ids.erase(found);
  if (!grant.ids.empty()) {
    // The lock stays with this process under an id it still holds.
    return recorded ? RecordId(grant.file.get(), grant.ids.front()) : 0;
  }
  // Cleared while still locked, so nobody reads a released holder's id.
  if (::ftruncate(grant.file.get(), 0) != 0) {
    // The id stays in the file, but the lock ends all the same.
  }
  grant.file.reset();
  return 0;
}

}  // namespace
}  // namespace syslatch

std::int32_t ObtainActionLock(SYSLATCH_INPUT syslatch::CallerString& id,
                              SYSLATCH_INPUT syslatch::CallerString& /*scope*/, syslatch::CallerWString& holder) {
  try {
    return syslatch::Obtain(id, holder);
  } catch (const std::bad_alloc&) {
    return -ENOMEM;
  } catch (...) {
    return -EIO;
  }
}

#ifndef SYSLATCH_WITHOUT_REMOVE
std::int32_t RemoveActionLock(SYSLATCH_INPUT syslatch::CallerString& id) {
  try {
    return syslatch::Remove(id);
  } catch (...) {
    return -ENOMEM;
  }
}
#endif
