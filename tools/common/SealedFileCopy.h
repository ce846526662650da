// A file's bytes copied into a sealed memory file: nobody can write, shrink or
// grow them afterwards, so what a check reads is what a later write receives,
// and a file truncated meanwhile cannot pull pages away from under a reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/MemoryMapping.h"
#include "tools/common/RegularFile.h"
#include "tools/common/UniqueFd.h"

namespace qxtools {

// A file opened for its copy, with its first bytes read: a caller may refuse it
// on those, so a file refused anyway costs no copy of the rest.
class FileToCopy {
 public:
  static constexpr std::size_t kStartBytes = 4096;

  // Raises FileRefused when the file cannot be opened or read, is not a
  // regular file or holds more than maxSize bytes.
  FileToCopy(const std::string& path, std::uint64_t maxSize);

  // The first kStartBytes bytes, or all of a smaller file.
  const std::uint8_t* start() const { return start_.data(); }
  std::size_t startSize() const { return start_.size(); }
  std::uint64_t size() const { return static_cast<std::uint64_t>(file_.info.st_size); }

 private:
  friend class SealedFileCopy;
  std::string path_;
  OpenedFile file_;
  std::vector<std::uint8_t> start_;
};

class SealedFileCopy {
 public:
  // Raises FileRefused as FileToCopy does, or when the file changed since it
  // was opened. An empty file gives (nullptr, 0).
  SealedFileCopy(const std::string& path, std::uint64_t maxSize) : SealedFileCopy(FileToCopy(path, maxSize)) {}
  explicit SealedFileCopy(FileToCopy file);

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
