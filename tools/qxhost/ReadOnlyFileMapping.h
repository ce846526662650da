// A whole regular file mapped read-only; unmapped with the object. The bytes
// cannot be changed through the mapping, so the plug-in sees the file as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qxhost {

class ReadOnlyFileMapping {
 public:
  // Raises HostFailure (a usage error naming the path and the system's reason)
  // when the file cannot be opened, is not a regular file, or cannot be mapped.
  // An empty file maps to (nullptr, 0).
  explicit ReadOnlyFileMapping(const std::string& path);
  ~ReadOnlyFileMapping();

  ReadOnlyFileMapping(const ReadOnlyFileMapping&) = delete;
  ReadOnlyFileMapping& operator=(const ReadOnlyFileMapping&) = delete;

  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace qxhost
