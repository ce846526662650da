// The memory of one bag's values: an optional block set aside when the bag is
// filled as a copy, handed out front to back, then the ordinary heap.
#pragma once

#include <cstddef>
#include <memory_resource>

class BagMemory final : public std::pmr::memory_resource {
 public:
  BagMemory() = default;
  ~BagMemory() override;
  BagMemory(const BagMemory&) = delete;
  BagMemory& operator=(const BagMemory&) = delete;

  // Sets aside one block of `bytes` for the allocations to come, when no block is
  // held yet. Raises std::bad_alloc.
  void Reserve(std::size_t bytes);
  // Starts the block over; only when nothing allocated from it is alive.
  void Recycle() noexcept { next_ = block_; }
  bool Owns(const void* p) const noexcept;

 private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override;
  void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  // Pieces of the block are not reused when freed: the block goes as a whole with
  // the bag, so what a bag can waste is bounded by the block's size.
  char* block_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
};
