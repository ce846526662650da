/*
 * Serves the program's global new from malloc, counting grants down in an atomic that an
 * AllocationBudget sets and its destructor turns off. At zero, requests throw until the budget
 * ends, and a flag keeps the refusal for Exhausted.
 */
#include "tests/propertybag/FailingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int> gGranted{-1};  // negative: no budget
std::atomic<bool> gRefused{false};

void* Allocate(std::size_t size) {
  int left = gGranted.load();
  while (left >= 0) {
    if (left == 0) {
      gRefused = true;
      throw std::bad_alloc();
    }
    // A failed exchange reloads left, so two threads never share the last grant.
    if (gGranted.compare_exchange_weak(left, left - 1)) break;
  }
  // malloc(0) may return null, which would look like exhaustion.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace bagtest {

AllocationBudget::AllocationBudget(int granted) {
  gRefused = false;
  gGranted = granted;
}
AllocationBudget::~AllocationBudget() { gGranted = -1; }
bool AllocationBudget::Exhausted() const { return gRefused; }

}  // namespace bagtest
