/*
 * Serves allocations from one block set aside beforehand by moving a pointer forward, and from the
 * heap when there is no block or too little of it is left. Freeing goes by address: a piece inside
 * the block stays until the destructor frees the whole, anything else returns to the heap at once.
 */
#include "propertybag/BagMemory.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace {

// The plain operator new for what it aligns well enough, as every other allocation
// of the plug-in uses (and as a replaced global operator new sees).
void* HeapAllocate(std::size_t bytes, std::size_t alignment) {
  if (alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__) return ::operator new(bytes);
  return ::operator new (bytes, std::align_val_t{alignment});
}

// Must choose by the same test as HeapAllocate: memory from the aligned operator new has to go to
// the aligned operator delete.
void HeapFree(void* p, std::size_t alignment) noexcept {
  if (alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
    ::operator delete(p);
  } else {
    ::operator delete (p, std::align_val_t{alignment});
  }
}

}  // namespace

BagMemory::~BagMemory() {
  if (block_ != nullptr) HeapFree(block_, alignof(std::max_align_t));
}

void BagMemory::Reserve(std::size_t bytes) {
  if (block_ != nullptr || bytes == 0) return;
  block_ = static_cast<char*>(HeapAllocate(bytes, alignof(std::max_align_t)));
  next_ = block_;
  end_ = block_ + bytes;
}

bool BagMemory::Owns(const void* p) const noexcept {
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  return block_ != nullptr && at >= reinterpret_cast<std::uintptr_t>(block_) &&
         at < reinterpret_cast<std::uintptr_t>(end_);
}

void* BagMemory::do_allocate(std::size_t bytes, std::size_t alignment) {
  if (block_ != nullptr) {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(next_);
    // Rounds up to the alignment, a power of two: 0x1009 with alignment 8 gives 0x1010.
    const std::uintptr_t aligned = (at + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
    const std::uintptr_t left = reinterpret_cast<std::uintptr_t>(end_);
    // The first test keeps the subtraction from wrapping. With the end at 0x1040 and aligned at
    // 0x1010, 48 bytes still fit and 49 go to the heap.
    if (aligned <= left && bytes <= left - aligned) {
      next_ = reinterpret_cast<char*>(aligned + bytes);
      return reinterpret_cast<void*>(aligned);
    }
  }
  return HeapAllocate(bytes, alignment);
}

void BagMemory::do_deallocate(void* p, std::size_t bytes, std::size_t alignment) {
  if (Owns(p)) return;  // freed with the block
  (void)bytes;
  HeapFree(p, alignment);
}
