// A whole regular file mapped read-only; unmapped and closed with the object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qxfwtool {

class MappedFile {
 public:
  // Raises ToolError(kFileError) when the file cannot be opened, is not a
  // regular file, or cannot be mapped. An empty file maps to (nullptr, 0).
  explicit MappedFile(const std::string& path);
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace qxfwtool
