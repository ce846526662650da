/*
 * Reads a descriptor from offset 0 until end of file or until one byte more than the limit has
 * arrived.
 */
#include "tools/signature/BoundedRead.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace qxsignature {

std::string ReadAtMost(int fd, std::size_t maxSize) {
  // The extra byte tells a full file from a longer one: with maxSize 4096, a result of 4097 bytes
  // means too long.
  std::string bytes(maxSize + 1, '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A read may return fewer bytes than asked, so each round continues at offset done; the
    // descriptor's own position is neither used nor moved.
    const ssize_t n = ::pread(fd, &bytes[done], bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::system_error(errno, std::generic_category(), "read");
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace qxsignature
