// Opening a file that someone else may control: never blocks (a FIFO or a
// device in its place is refused at once), takes only regular files, and
// refuses one larger than the caller can use.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "tools/common/UniqueFd.h"

namespace qxtools {

// Why a file was not taken; each tool turns it into its own error.
class FileRefused : public std::runtime_error {
 public:
  enum class Reason { kUnreadable, kTooLarge, kChanged };
  FileRefused(Reason reason, const std::string& message) : std::runtime_error(message), reason_(reason) {}
  Reason reason() const noexcept { return reason_; }

 private:
  Reason reason_;
};

struct OpenedFile {
  UniqueFd fd;
  struct stat info {};
};

// Raises FileRefused naming the path and the reason.
OpenedFile OpenRegularFile(const std::string& path, std::uint64_t maxSize);

}  // namespace qxtools
