/*
 * Sums a buffer in 64-bit lanes with 128-bit or 256-bit loads. Each kernel handles whole strides,
 * folds its accumulators into one value and leaves the rest to a byte loop. ReadFastest and
 * ReadKernelName share one cached choice, so the name matches the kernel that ran.
 */
#include "bench/readlimit/ReadKernels.h"

#include <immintrin.h>

namespace qxbench {
namespace {

// Independent accumulators keep several loads in flight; eight measured fastest
// for both widths (four leave the 256-bit form a tenth slower at 64 MiB).
constexpr int kAccumulators = 8;

std::uint64_t SumTail(const std::uint8_t* data, std::size_t length) noexcept {
  std::uint64_t sum = 0;
  // Adds single bytes, not lanes, so the two kernels can return different sums for one buffer: at
  // 128 bytes SSE2 takes one full stride, AVX2 none.
  for (std::size_t i = 0; i < length; ++i) sum += data[i];
  return sum;
}

using Kernel = std::uint64_t (*)(const std::uint8_t*, std::size_t) noexcept;

struct Choice {
  Kernel kernel;
  const char* name;
};

const Choice& Chosen() noexcept {
  // The static is initialised on the first call only, so later calls skip the CPU check.
  static const Choice choice = ReadAvx2Supported() ? Choice{ReadAvx2, "avx2"} : Choice{ReadSse2, "sse2"};
  return choice;
}

}  // namespace

std::uint64_t ReadSse2(const std::uint8_t* data, std::size_t length) noexcept {
  constexpr std::size_t kStride = kAccumulators * sizeof(__m128i);
  __m128i sum[kAccumulators] = {};
  std::size_t i = 0;
  // Whole strides only: 300 bytes give two of 128, leaving 44 for SumTail.
  for (; i + kStride <= length; i += kStride) {
    for (int k = 0; k < kAccumulators; ++k) {
      sum[k] = _mm_add_epi64(sum[k], _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i) + k));
    }
  }
  for (int k = 1; k < kAccumulators; ++k) sum[0] = _mm_add_epi64(sum[0], sum[k]);
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(sum[0])) +
         static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sum[0], sum[0]))) +
         SumTail(data + i, length - i);
}

// The attribute enables AVX2 for this function alone; the rest of the file keeps the build's
// baseline.
__attribute__((target("avx2"))) std::uint64_t ReadAvx2(const std::uint8_t* data, std::size_t length) noexcept {
  constexpr std::size_t kStride = kAccumulators * sizeof(__m256i);
  __m256i sum[kAccumulators] = {};
  std::size_t i = 0;
  for (; i + kStride <= length; i += kStride) {
    for (int k = 0; k < kAccumulators; ++k) {
      sum[k] = _mm256_add_epi64(sum[k], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i) + k));
    }
  }
  for (int k = 1; k < kAccumulators; ++k) sum[0] = _mm256_add_epi64(sum[0], sum[k]);
  // Folds four lanes to two, then the return adds those two.
  const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sum[0]), _mm256_extracti128_si256(sum[0], 1));
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(half)) +
         static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(half, half))) + SumTail(data + i, length - i);
}

bool ReadAvx2Supported() noexcept {
  __builtin_cpu_init();
  // Set only when the OS saves the 256-bit registers.
  return __builtin_cpu_supports("avx2");
}

std::uint64_t ReadFastest(const std::uint8_t* data, std::size_t length) noexcept {
  return Chosen().kernel(data, length);
}

const char* ReadKernelName() noexcept { return Chosen().name; }

}  // namespace qxbench
