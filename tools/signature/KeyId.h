// The 8 bytes that name a signing key, and their spelling as the signing tool
// prints it, so an operator can compare what our tools show with its output.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qxsignature {

using KeyId = std::array<std::uint8_t, 8>;

// The id read as a little-endian number, in uppercase hex without leading
// zeros: up to sixteen digits.
std::string KeyIdText(const KeyId& id);

}  // namespace qxsignature
