// The spin lock guarding one-time initialisation: bit 0 of a word taken by compare-and-swap,
// with a growing sleep (0 to 100 ms) between attempts.
#pragma once

#include <atomic>
#include <cstdint>

namespace qx::util {

class OnceSpinLock {
 public:
  constexpr OnceSpinLock() = default;
  OnceSpinLock(const OnceSpinLock&) = delete;
  OnceSpinLock& operator=(const OnceSpinLock&) = delete;

  bool TryLock() noexcept;
  void Lock() noexcept;
  void Unlock() noexcept;

 private:
  std::atomic<std::uint32_t> word_{0};
};

// Sleeps `milliseconds` on the monotonic clock, resuming after signals with the time left.
void SleepMonotonicMilliseconds(std::uint32_t milliseconds) noexcept;

}  // namespace qx::util
