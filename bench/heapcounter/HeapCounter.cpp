/*
 * Replaces the global operator new and delete to keep a running total of live heap bytes and its
 * peak. Both sides count malloc_usable_size, the block's real size and not the requested one, so a
 * release subtracts what its allocation added.
 */
#include "bench/heapcounter/HeapCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::int64_t> gLiveBytes{0};
std::atomic<std::int64_t> gPeakBytes{0};

void CountAllocation(void* p) {
  const auto now = gLiveBytes += static_cast<std::int64_t>(malloc_usable_size(p));
  std::int64_t peak = gPeakBytes.load(std::memory_order_relaxed);
  // Raises the peak without a lock. A failed exchange reloads peak, so the loop ends once another
  // thread has stored a value at least as high.
  while (now > peak && !gPeakBytes.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

void* operator new(std::size_t bytes) {
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (p == nullptr) throw std::bad_alloc();
  CountAllocation(p);
  return p;
}
// This operator new takes its blocks from malloc, so free is the right release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  gLiveBytes -= static_cast<std::int64_t>(malloc_usable_size(p));
  std::free(p);
}
#pragma GCC diagnostic pop
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace benchfw {

std::int64_t LiveHeapBytes() { return gLiveBytes.load(); }
void ResetHeapPeak() { gPeakBytes.store(gLiveBytes.load()); }
std::int64_t HeapPeakBytes() { return gPeakBytes.load(); }

}  // namespace benchfw
