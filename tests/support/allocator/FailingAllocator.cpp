/*
 * Sends the replaced forms of operator new through one malloc-based function that first spends a
 * process-wide budget. The budget object only sets and reads two global atomics, so budgets must
 * not overlap: a second one overwrites the first, and destroying either lifts the limit. The
 * matching deletes call free and give nothing back to the budget.
 */
#include "tests/support/allocator/FailingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

#define QX_EXPORTED __attribute__((visibility("default")))

namespace {

std::atomic<std::int64_t> gGranted{-1};  // negative: no budget
std::atomic<bool> gRefused{false};

void* Allocate(std::size_t size) {
  std::int64_t left = gGranted.load();
  // With a budget of 2, two calls take it to 1 and 0 and the third throws. A failed exchange
  // reloads the count, so two threads cannot both take the last grant.
  while (left >= 0) {
    if (left == 0) {
      gRefused = true;
      throw std::bad_alloc();
    }
    if (gGranted.compare_exchange_weak(left, left - 1)) break;
  }
  // malloc may answer a size of 0 with null, which would look like a failure here.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

QX_EXPORTED void* operator new(std::size_t size) { return Allocate(size); }
QX_EXPORTED void* operator new[](std::size_t size) { return Allocate(size); }
QX_EXPORTED void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
QX_EXPORTED void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
QX_EXPORTED void operator delete(void* p) noexcept { std::free(p); }
QX_EXPORTED void operator delete[](void* p) noexcept { std::free(p); }
QX_EXPORTED void operator delete(void* p, std::size_t) noexcept { std::free(p); }
QX_EXPORTED void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
QX_EXPORTED void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
QX_EXPORTED void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace qxtest {

AllocationBudget::AllocationBudget(std::int64_t granted) {
  gRefused = false;
  gGranted = granted;
}
AllocationBudget::~AllocationBudget() { gGranted = -1; }
bool AllocationBudget::Exhausted() const { return gRefused; }

}  // namespace qxtest
