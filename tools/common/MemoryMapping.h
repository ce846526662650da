// One mmap region, unmapped with its owner.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <utility>

namespace qxtools {

// Owns one mapped region and unmaps it on destruction, on reset or when another mapping is moved
// in; a move leaves the source empty, so a region is unmapped once.
class MemoryMapping {
 public:
  MemoryMapping() = default;
  MemoryMapping(void* address, std::size_t length) : address_(address), length_(length) {}
  MemoryMapping(MemoryMapping&& other) noexcept
      : address_(std::exchange(other.address_, nullptr)), length_(std::exchange(other.length_, 0)) {}
  MemoryMapping& operator=(MemoryMapping&& other) noexcept {
    // Without this test a self-move would unmap the region it is meant to keep.
    if (this != &other) {
      reset();
      address_ = std::exchange(other.address_, nullptr);
      length_ = std::exchange(other.length_, 0);
    }
    return *this;
  }
  MemoryMapping(const MemoryMapping&) = delete;
  MemoryMapping& operator=(const MemoryMapping&) = delete;
  ~MemoryMapping() { reset(); }

  void* get() const { return address_; }
  std::size_t size() const { return length_; }
  void reset() {
    // Null alone marks "no region". MAP_FAILED is not null, so a caller must rule it out before
    // handing an address over.
    if (address_ != nullptr) ::munmap(address_, length_);
    address_ = nullptr;
    length_ = 0;
  }

 private:
  void* address_ = nullptr;
  std::size_t length_ = 0;
};

}  // namespace qxtools
