// Folding with 128-bit carry-less multiplication. Each 16-byte block is loaded with
// its bytes reversed, so that bit 127 holds the first bit of the block and a register
// reads as a polynomial with the highest power on top. A block A = H*x^64 + L lying
// D bits before the end is moved there as H*(x^(D+64) mod P) + L*(x^D mod P): both
// products stay below 96 bits, so the result is again one 128-bit block.
#include <immintrin.h>

#include <cstring>

#include "includes/crc32/Crc32Kernels.h"
#include "includes/crc32/Crc32Polynomial.h"

#define QX_CLMUL_TARGET __attribute__((target("pclmul,sse4.1,ssse3")))

namespace {

constexpr std::size_t kLanes = 8;
constexpr std::size_t kBlock = 16;
constexpr std::size_t kStride = kLanes * kBlock;
// Large buffers come from memory: asking for the lines well ahead carries the reads
// across page boundaries, where the hardware prefetcher stops.
constexpr std::size_t kPrefetchDistance = 8192;

// Moves a block forward by DistanceBits; the constants are fixed at compile time.
template <unsigned DistanceBits>
QX_CLMUL_TARGET inline __m128i FoldConstants() {
  constexpr std::uint32_t kHigh = qxcrc::XPowModP(DistanceBits + 64);
  constexpr std::uint32_t kLow = qxcrc::XPowModP(DistanceBits);
  return _mm_set_epi64x(kHigh, kLow);
}

QX_CLMUL_TARGET inline __m128i ByteReversal() {
  return _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

QX_CLMUL_TARGET inline __m128i LoadBlock(const std::uint8_t* p, __m128i reverse) {
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

QX_CLMUL_TARGET inline __m128i Fold(__m128i block, __m128i constants) {
  return _mm_xor_si128(_mm_clmulepi64_si128(block, constants, 0x11), _mm_clmulepi64_si128(block, constants, 0x00));
}

QX_CLMUL_TARGET std::uint32_t FinishFolded(__m128i folded, const std::uint8_t* rest, std::size_t length) noexcept {
  // The folded block is congruent to everything before `rest`; the table form over
  // its 16 bytes from a zero register gives the register at that point.
  const __m128i reverse = ByteReversal();
  const __m128i k128 = FoldConstants<128>();
  for (; length >= kBlock; rest += kBlock, length -= kBlock) {
    folded = _mm_xor_si128(Fold(folded, k128), LoadBlock(rest, reverse));
  }
  alignas(16) std::uint8_t bytes[kBlock];
  _mm_store_si128(reinterpret_cast<__m128i*>(bytes), _mm_shuffle_epi8(folded, reverse));
  return qxcrc::UpdateTable(qxcrc::UpdateTable(0, bytes, kBlock), rest, length);
}

}  // namespace

namespace qxcrc {

QX_CLMUL_TARGET std::uint32_t UpdateClmul(std::uint32_t reg, const std::uint8_t* data, std::size_t length) noexcept {
  if (length < kStride) return UpdateTable(reg, data, length);
  const __m128i reverse = ByteReversal();
  __m128i lanes[kLanes];
#pragma GCC unroll 8
  for (std::size_t i = 0; i < kLanes; ++i) lanes[i] = LoadBlock(data + i * kBlock, reverse);
  // The register enters as the top 32 bits of the first block.
  lanes[0] = _mm_xor_si128(lanes[0], _mm_set_epi32(static_cast<int>(reg), 0, 0, 0));
  data += kStride;
  length -= kStride;

  const __m128i kStrideFold = FoldConstants<kStride * 8>();
  for (; length >= kStride; data += kStride, length -= kStride) {
    // Unrolled, so that the lanes live in registers.
    if (length >= kPrefetchDistance + kStride) {
      _mm_prefetch(reinterpret_cast<const char*>(data + kPrefetchDistance), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(data + kPrefetchDistance + 64), _MM_HINT_T0);
    }
#pragma GCC unroll 8
    for (std::size_t i = 0; i < kLanes; ++i) {
      lanes[i] = _mm_xor_si128(Fold(lanes[i], kStrideFold), LoadBlock(data + i * kBlock, reverse));
    }
  }
  const __m128i k128 = FoldConstants<128>();
  __m128i folded = lanes[0];
  for (std::size_t i = 1; i < kLanes; ++i) folded = _mm_xor_si128(Fold(folded, k128), lanes[i]);
  return FinishFolded(folded, data, length);
}

}  // namespace qxcrc

std::uint32_t computeCrc32Clmul(const std::uint8_t* data, std::uint32_t length) {
  if (data == nullptr || length == 0) return 0;
  return ~qxcrc::UpdateClmul(0xFFFFFFFFU, data, length);
}
