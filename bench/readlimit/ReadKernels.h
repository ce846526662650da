// Plain reads of a buffer: the fastest a pass over its bytes can go on this CPU,
// the limit any checksum of the same bytes is measured against. Each kernel sums
// the bytes as 64-bit lanes, so the reads cannot be left out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qxbench {

// Eight 128-bit accumulators: runs on every x86-64 CPU.
std::uint64_t ReadSse2(const std::uint8_t* data, std::size_t length) noexcept;
// Eight 256-bit accumulators; only where ReadAvx2Supported().
std::uint64_t ReadAvx2(const std::uint8_t* data, std::size_t length) noexcept;
bool ReadAvx2Supported() noexcept;

// The widest kernel the CPU runs, chosen once, as the checksum chooses its own.
std::uint64_t ReadFastest(const std::uint8_t* data, std::size_t length) noexcept;
// Its name: "avx2" or "sse2".
const char* ReadKernelName() noexcept;

}  // namespace qxbench
