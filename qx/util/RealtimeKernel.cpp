#include "qx/util/RealtimeKernel.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "qx/util/LazyFlag.h"

namespace qx::util {
namespace {

// Constant-initialised, so it is usable before any dynamic initialisation runs.
LazyFlag g_realtimeKernel;

}  // namespace

bool ReadRealtimeFlag(const char* path) noexcept {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char first = 0;
  ssize_t got;
  do {
    got = read(fd, &first, 1);
  } while (got < 0 && errno == EINTR);
  close(fd);
  return got == 1 && first == '1';
}

bool IsRealtimeKernel() noexcept {
  return g_realtimeKernel.Get([] { return ReadRealtimeFlag("/sys/kernel/realtime"); });
}

}  // namespace qx::util
