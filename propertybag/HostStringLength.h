// The longest text a host string can hold: its block of 4 + 4 * (length + 1) bytes
// must stay within 32 bits, and 0xFFFFFFFF itself is not a valid length.
#pragma once

#include <cstdint>

constexpr bool FitsHostString(std::uint64_t length) noexcept {
  return length < 0xFFFFFFFFull && 4 + 4 * (length + 1) <= 0xFFFFFFFFull;
}
