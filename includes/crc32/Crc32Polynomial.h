// The checksum's polynomial arithmetic, evaluated at compile time: the byte tables of
// the table-driven form and the x^k mod P constants the folding forms multiply by.
// MSB first: bit 31 of a remainder is the coefficient of x^31.
#pragma once

#include <array>
#include <cstdint>

namespace qxcrc {

constexpr std::uint32_t kPolynomial = 0x1EDC6F41U;  // x^32 is implied

// Multiplies a remainder by x once, reducing modulo P.
constexpr std::uint32_t TimesX(std::uint32_t r) { return (r & 0x80000000U) != 0 ? (r << 1) ^ kPolynomial : r << 1; }

// x^k mod P.
constexpr std::uint32_t XPowModP(unsigned k) {
  std::uint32_t r = 1;
  for (unsigned i = 0; i < k; ++i) r = TimesX(r);
  return r;
}

using ByteTable = std::array<std::uint32_t, 256>;

// tables[k][b]: the register contribution of byte b followed by k zero bytes,
// starting from a zero register.
template <std::size_t Slices>
constexpr std::array<ByteTable, Slices> MakeSlicingTables() {
  std::array<ByteTable, Slices> tables{};
  for (std::uint32_t b = 0; b < 256; ++b) {
    std::uint32_t r = b << 24;
    for (int bit = 0; bit < 8; ++bit) r = TimesX(r);
    tables[0][b] = r;
  }
  for (std::size_t k = 1; k < Slices; ++k) {
    for (std::uint32_t b = 0; b < 256; ++b) {
      const std::uint32_t previous = tables[k - 1][b];
      tables[k][b] = (previous << 8) ^ tables[0][previous >> 24];
    }
  }
  return tables;
}

}  // namespace qxcrc
