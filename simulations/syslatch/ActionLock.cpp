// The lock is an open-file-description lock on the service's file: the kernel
// drops it when the holder closes the file or dies, so a crash leaves no stale lock.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <new>
#include <string>

#include "simulations/syslatch/LatchFiles.h"
#include "simulations/syslatch/SysLatch.h"

namespace syslatch {
namespace {

// This process's grant. The pid tells a forked child that the grant is its parent's.
struct Grant {
  UniqueFd file;
  std::string id;
  pid_t owner = 0;
};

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
    grant.id.clear();
  }
}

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

qx::util::WString Widen(const std::string& ascii) {
  std::wstring wide(ascii.begin(), ascii.end());
  return qx::util::WString(wide.c_str(), wide.size());
}

std::int32_t Obtain(const qx::util::String& id, qx::util::WString& holder) {
  holder = qx::util::WString();
  const std::string wanted = id.str();
  if (!IsUsableId(wanted)) return -EINVAL;

  const std::lock_guard<std::mutex> hold(GrantMutex());
  Grant& grant = ProcessGrant();
  ForgetInheritedGrant(grant);
  // One holder at a time, this process included.
  if (grant.file.valid()) {
    holder = Widen(grant.id);
    return -EBUSY;
  }

  int error = 0;
  UniqueFd file = OpenLockFileForWriting(error);
  if (!file.valid()) return error;
  if (!TryLock(file.get())) {
    const int reason = errno;
    if (reason != EAGAIN && reason != EACCES) return -reason;
    holder = Widen(ReadRecordedId(file.get()));
    return -EBUSY;
  }
  if (const int written = RecordId(file.get(), wanted); written != 0) return written;  // closing unlocks

  grant.file = std::move(file);
  grant.id = wanted;
  grant.owner = ::getpid();
  return 0;
}

std::int32_t Remove(const qx::util::String& id) {
  const std::lock_guard<std::mutex> hold(GrantMutex());
  Grant& grant = ProcessGrant();
  ForgetInheritedGrant(grant);
  if (!grant.file.valid() || grant.id != id.str()) return -ENOENT;
  // Cleared while still locked, so nobody reads a released holder's id.
  if (::ftruncate(grant.file.get(), 0) != 0) {
    // The id stays in the file, but the lock ends all the same.
  }
  grant.file.reset();
  grant.id.clear();
  return 0;
}

}  // namespace
}  // namespace syslatch

std::int32_t ObtainActionLock(const qx::util::String& id, const qx::util::String& /*scope*/,
                              qx::util::WString& holder) {
  try {
    return syslatch::Obtain(id, holder);
  } catch (const std::bad_alloc&) {
    return -ENOMEM;
  } catch (...) {
    return -EIO;
  }
}

std::int32_t RemoveActionLock(const qx::util::String& id) {
  try {
    return syslatch::Remove(id);
  } catch (...) {
    return -ENOMEM;
  }
}
