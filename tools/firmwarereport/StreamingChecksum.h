// The firmware file's checksum over bytes that arrive in pieces, so a payload of
// gigabytes is packed without being held in memory. Same value as computeCrc32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qxfwtool {

class StreamingChecksum {
 public:
  void Add(const std::uint8_t* data, std::size_t length) noexcept;
  void Add(std::string_view text) noexcept { Add(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()); }
  // The checksum of everything added; 0 when nothing was, like computeCrc32.
  std::uint32_t Value() const noexcept { return added_ ? ~reg_ : 0; }

 private:
  std::uint32_t reg_ = 0xFFFFFFFFU;
  bool added_ = false;
};

}  // namespace qxfwtool
