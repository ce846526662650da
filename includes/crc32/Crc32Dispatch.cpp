// Picks the checksum implementation once, from what the CPU reports.
#include "includes/crc32/Crc32Kernels.h"

namespace {

using Kernel = std::uint32_t (*)(const std::uint8_t*, std::uint32_t);

struct Choice {
  Kernel kernel;
  const char* name;
};

Choice Choose() noexcept {
  if (Crc32VclmulSupported()) return {computeCrc32Vclmul, "vclmul"};
  if (Crc32ClmulSupported()) return {computeCrc32Clmul, "clmul"};
  return {computeCrc32Table, "table"};
}

const Choice& Chosen() noexcept {
  static const Choice choice = Choose();
  return choice;
}

}  // namespace

bool Crc32ClmulSupported() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("ssse3");
}

bool Crc32VclmulSupported() noexcept {
  // The AVX flags are only set when the OS saves the 256-bit registers.
  return Crc32ClmulSupported() && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("vpclmulqdq");
}

const char* Crc32ImplementationName() noexcept { return Chosen().name; }

std::uint32_t computeCrc32Fast(const std::uint8_t* data, std::uint32_t length) { return Chosen().kernel(data, length); }
