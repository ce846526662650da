// Writes all of a buffer to a file descriptor, one write per attempt.
#pragma once

#include <string_view>

namespace qxtools {

// 0 once all of `bytes` is written (EINTR retried); otherwise -errno, -EIO for
// a write that took nothing.
int WriteAll(int fd, std::string_view bytes);

}  // namespace qxtools
