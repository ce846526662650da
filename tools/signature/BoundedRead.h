// Reads a short file whole, never more than the caller can use.
#pragma once

#include <cstddef>
#include <string>

namespace qxsignature {

// At most maxSize + 1 bytes from fd's start, so a file that grew past maxSize
// since it was measured shows as too long. Raises std::system_error on a read error.
std::string ReadAtMost(int fd, std::size_t maxSize);

}  // namespace qxsignature
