// The checksum's implementations. computeCrc32 picks the fastest one the CPU runs;
// each is also callable directly so that tests can hold every one of them to the
// byte-table form. All give 0 for null data or a zero length.
#pragma once

#include <cstddef>
#include <cstdint>

// Slicing-by-8: runs everywhere.
std::uint32_t computeCrc32Table(const std::uint8_t* data, std::uint32_t length);
// 128-bit carry-less multiplication folding; only where Crc32ClmulSupported().
std::uint32_t computeCrc32Clmul(const std::uint8_t* data, std::uint32_t length);
// The same folding on 256-bit registers; only where Crc32VclmulSupported().
std::uint32_t computeCrc32Vclmul(const std::uint8_t* data, std::uint32_t length);

bool Crc32ClmulSupported() noexcept;
bool Crc32VclmulSupported() noexcept;

// The name of the implementation computeCrc32 uses on this CPU ("vclmul", "clmul", "table").
const char* Crc32ImplementationName() noexcept;
// What computeCrc32 calls.
std::uint32_t computeCrc32Fast(const std::uint8_t* data, std::uint32_t length);

namespace qxcrc {

// Register-level steps shared by the implementations: `reg` is the running register
// (preset all ones, not yet inverted).
std::uint32_t UpdateTable(std::uint32_t reg, const std::uint8_t* data, std::size_t length) noexcept;
// Only where Crc32ClmulSupported(); short inputs go to UpdateTable.
std::uint32_t UpdateClmul(std::uint32_t reg, const std::uint8_t* data, std::size_t length) noexcept;

}  // namespace qxcrc
