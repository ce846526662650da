// Slicing-by-8: eight bytes per step through eight 256-entry tables.
#include <cstring>

#include "includes/crc32/Crc32Kernels.h"
#include "includes/crc32/Crc32Polynomial.h"

namespace {

constexpr auto kTables = qxcrc::MakeSlicingTables<8>();

std::uint32_t LoadBigEndian32(const std::uint8_t* p) noexcept {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return __builtin_bswap32(v);
}

}  // namespace

namespace qxcrc {

std::uint32_t UpdateTable(std::uint32_t reg, const std::uint8_t* data, std::size_t length) noexcept {
  const auto& t = kTables;
  for (; length >= 8; data += 8, length -= 8) {
    // The register folds into the first four bytes; the eight bytes then act
    // through the table of their distance from the end of the step.
    const std::uint32_t hi = LoadBigEndian32(data) ^ reg;
    const std::uint32_t lo = LoadBigEndian32(data + 4);
    reg = t[7][hi >> 24] ^ t[6][(hi >> 16) & 0xFFU] ^ t[5][(hi >> 8) & 0xFFU] ^ t[4][hi & 0xFFU] ^ t[3][lo >> 24] ^
          t[2][(lo >> 16) & 0xFFU] ^ t[1][(lo >> 8) & 0xFFU] ^ t[0][lo & 0xFFU];
  }
  for (; length > 0; ++data, --length) reg = (reg << 8) ^ t[0][(reg >> 24) ^ *data];
  return reg;
}

}  // namespace qxcrc

std::uint32_t computeCrc32Table(const std::uint8_t* data, std::uint32_t length) {
  if (data == nullptr || length == 0) return 0;
  return ~qxcrc::UpdateTable(0xFFFFFFFFU, data, length);
}
