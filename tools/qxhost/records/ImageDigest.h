// The SHA-256 of the bytes handed to the plug-in, so a record names the very image written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qxhost {

// 64 lower-case hex digits.
std::string Sha256Hex(const std::uint8_t* bytes, std::size_t size);

}  // namespace qxhost
