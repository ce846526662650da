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
// `text` as the whole of the record `path` in `folder` (made 0755 where missing),
// mode 0644, by the one atomic writer: a reader sees the old record or the new
// one, and what is not a regular file is never replaced. "" when done, else
// what failed.
std::string ReplaceRecord(const std::string& folder, const std::string& path, const std::string& text);
// "2026-01-01 10:00:00 UTC"
std::string UtcText(std::time_t when);

}  // namespace qxhost
