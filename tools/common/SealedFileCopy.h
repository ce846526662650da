// A file's bytes copied into a sealed memory file: nobody can write, shrink or
// grow them afterwards, so what a check reads is what a later write receives,
// and a file truncated meanwhile cannot pull pages away from under a reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/common/MemoryMapping.h"
#include "tools/common/RegularFile.h"
#include "tools/common/UniqueFd.h"

namespace qxtools {

class SealedFileCopy {
 public:
  // Raises FileRefused when the file cannot be opened or read, is not a
  // regular file, holds more than maxSize bytes, or changed while it was
  // copied. An empty file gives (nullptr, 0).
  SealedFileCopy(const std::string& path, std::uint64_t maxSize);

  const std::uint8_t* data() const { return static_cast<const std::uint8_t*>(view_.get()); }
  std::size_t size() const { return size_; }
  // The seals of the memory file (F_GET_SEALS); -1 for an empty file.
  int seals() const;

 private:
  UniqueFd memory_;
  MemoryMapping view_;
  std::size_t size_ = 0;
};

}  // namespace qxtools
