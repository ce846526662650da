// Small, bounded reads and writes of the tool's state files.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

namespace qxhost {

// At most `limit` bytes from offset 0 of `fd`; empty on any failure.
std::string ReadBounded(int fd, std::size_t limit);
// The whole of `text` at offset 0, then the file cut to it; 0 or -errno.
int Overwrite(int fd, const std::string& text);
// "2026-01-01 10:00:00 UTC"
std::string UtcText(std::time_t when);

}  // namespace qxhost
