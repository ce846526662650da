/*
 * Wraps malloc and free, turning a failed allocation into std::bad_alloc.
 */
#include "qx/util/LibraryAllocator.h"

#include <cstdlib>
#include <new>

namespace qx::util {

void* LibraryAllocate(std::size_t bytes) {
  // malloc(0) may return null, which would look like exhaustion.
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void LibraryFree(void* block) noexcept { std::free(block); }

}  // namespace qx::util
