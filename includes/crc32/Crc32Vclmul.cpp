// The folding of the 128-bit form on 256-bit registers: each register carries two
// consecutive blocks, one per 128-bit half, and both halves fold by the same distance.
#include <immintrin.h>

#include "includes/crc32/Crc32Kernels.h"
#include "includes/crc32/Crc32Polynomial.h"

#define QX_VCLMUL_TARGET __attribute__((target("vpclmulqdq,avx2,pclmul,sse4.1,ssse3")))

namespace {

constexpr std::size_t kRegisters = 8;
constexpr std::size_t kWide = 32;
constexpr std::size_t kBlock = 16;
constexpr std::size_t kStride = kRegisters * kWide;
// As in the 128-bit form: reads well ahead cross the page boundaries.
constexpr std::size_t kPrefetchDistance = 8192;

template <unsigned DistanceBits>
QX_VCLMUL_TARGET inline __m256i WideFoldConstants() {
  constexpr std::uint32_t kHigh = qxcrc::XPowModP(DistanceBits + 64);
  constexpr std::uint32_t kLow = qxcrc::XPowModP(DistanceBits);
  return _mm256_set_epi64x(kHigh, kLow, kHigh, kLow);
}

QX_VCLMUL_TARGET inline __m256i WideByteReversal() {
  return _mm256_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,  //
                         0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

QX_VCLMUL_TARGET inline __m256i LoadWide(const std::uint8_t* p, __m256i reverse) {
  return _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), reverse);
}

QX_VCLMUL_TARGET inline __m256i FoldWide(__m256i pair, __m256i constants) {
  return _mm256_xor_si256(_mm256_clmulepi64_epi128(pair, constants, 0x11),
                          _mm256_clmulepi64_epi128(pair, constants, 0x00));
}

QX_VCLMUL_TARGET inline __m128i Fold(__m128i block, __m128i constants) {
  return _mm_xor_si128(_mm_clmulepi64_si128(block, constants, 0x11), _mm_clmulepi64_si128(block, constants, 0x00));
}

QX_VCLMUL_TARGET std::uint32_t UpdateVclmul(std::uint32_t reg, const std::uint8_t* data, std::size_t length) noexcept {
  if (length < kStride) return qxcrc::UpdateClmul(reg, data, length);
  const __m256i reverse = WideByteReversal();
  __m256i pairs[kRegisters];
#pragma GCC unroll 8
  for (std::size_t i = 0; i < kRegisters; ++i) pairs[i] = LoadWide(data + i * kWide, reverse);
  // The register enters as the top 32 bits of the first block (the lower half).
  pairs[0] = _mm256_xor_si256(pairs[0], _mm256_set_epi32(0, 0, 0, 0, static_cast<int>(reg), 0, 0, 0));
  data += kStride;
  length -= kStride;

  const __m256i kStrideFold = WideFoldConstants<kStride * 8>();
  for (; length >= kStride; data += kStride, length -= kStride) {
    if (length >= kPrefetchDistance + kStride) {
      for (std::size_t line = 0; line < kStride; line += 64) {
        _mm_prefetch(reinterpret_cast<const char*>(data + kPrefetchDistance + line), _MM_HINT_T0);
      }
    }
    // Unrolled, so that the pairs live in registers.
#pragma GCC unroll 8
    for (std::size_t i = 0; i < kRegisters; ++i) {
      pairs[i] = _mm256_xor_si256(FoldWide(pairs[i], kStrideFold), LoadWide(data + i * kWide, reverse));
    }
  }
  // Register by register, then pair by pair: each half moves two blocks on.
  const __m256i kPairFold = WideFoldConstants<2 * kBlock * 8>();
  __m256i folded = pairs[0];
  for (std::size_t i = 1; i < kRegisters; ++i) folded = _mm256_xor_si256(FoldWide(folded, kPairFold), pairs[i]);
  for (; length >= kWide; data += kWide, length -= kWide) {
    folded = _mm256_xor_si256(FoldWide(folded, kPairFold), LoadWide(data, reverse));
  }
  // The lower half holds the earlier block of each pair.
  constexpr std::uint32_t kHigh = qxcrc::XPowModP(128 + 64);
  constexpr std::uint32_t kLow = qxcrc::XPowModP(128);
  const __m128i k128 = _mm_set_epi64x(kHigh, kLow);
  __m128i single = _mm_xor_si128(Fold(_mm256_castsi256_si128(folded), k128), _mm256_extracti128_si256(folded, 1));
  const __m128i reverse128 = _mm256_castsi256_si128(reverse);
  if (length >= kBlock) {
    single = _mm_xor_si128(Fold(single, k128),
                           _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data)), reverse128));
    data += kBlock;
    length -= kBlock;
  }
  alignas(16) std::uint8_t bytes[kBlock];
  _mm_store_si128(reinterpret_cast<__m128i*>(bytes), _mm_shuffle_epi8(single, reverse128));
  return qxcrc::UpdateTable(qxcrc::UpdateTable(0, bytes, kBlock), data, length);
}

}  // namespace

std::uint32_t computeCrc32Vclmul(const std::uint8_t* data, std::uint32_t length) {
  if (data == nullptr || length == 0) return 0;
  return ~UpdateVclmul(0xFFFFFFFFU, data, length);
}
