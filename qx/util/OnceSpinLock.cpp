/*
 * A one-word lock that sleeps between attempts. Taking it acquires and Unlock releases, so each
 * holder sees the previous holder's writes. It is not recursive: a thread that locks it twice
 * waits forever.
 */
#include "qx/util/OnceSpinLock.h"

#include <cerrno>
#include <ctime>

namespace qx::util {

bool OnceSpinLock::TryLock() noexcept {
  std::uint32_t expected = 0;
  return word_.compare_exchange_strong(expected, 1u, std::memory_order_acquire, std::memory_order_relaxed);
}

void OnceSpinLock::Lock() noexcept {
  // Sleeps grow by 1 ms per failed attempt, from 0 up to 100 ms.
  std::uint32_t backoff = 0;
  while (!TryLock()) {
    SleepMonotonicMilliseconds(backoff);
    if (backoff < 100) ++backoff;
  }
}

void OnceSpinLock::Unlock() noexcept { word_.store(0, std::memory_order_release); }

void SleepMonotonicMilliseconds(std::uint32_t milliseconds) noexcept {
  // An interrupted sleep writes the time left back here, so the loop does not start over.
  timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  // clock_nanosleep returns the error number itself rather than setting errno.
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &remaining, &remaining) == EINTR) {
  }
}

}  // namespace qx::util
