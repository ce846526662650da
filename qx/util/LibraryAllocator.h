// The base library's allocator. Strings cross into closed libraries that may free or
// replace what they are handed, so both sides must use the same heap: the C one.
#pragma once

#include <cstddef>

namespace qx::util {

// Raises std::bad_alloc when the system allocator returns null.
void* LibraryAllocate(std::size_t bytes);
// Null allowed.
void LibraryFree(void* block) noexcept;

}  // namespace qx::util
