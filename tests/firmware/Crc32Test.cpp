#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <random>
#include <vector>

#include "includes/crc32/Crc32Kernels.h"
#include "includes/crc32/Crc32Polynomial.h"
#include "includes/firmwareImageUtils.h"

namespace {

// Bit by bit, straight from the definition, to check the table against.
std::uint32_t BitwiseCrc32(const std::uint8_t* data, std::uint32_t length) {
  // The null check is what matters here: with length 0 the loop would not run and ~0xFFFFFFFF is 0
  // anyway.
  if (data == nullptr || length == 0) return 0;
  std::uint32_t crc = 0xFFFFFFFFU;
  for (std::uint32_t i = 0; i < length; ++i) {
    // The byte enters at the top of the register, so its most significant bit is processed first.
    // It is widened before the shift because a byte of 0x80 or more would not fit a signed int
    // after << 24.
    crc ^= std::uint32_t{data[i]} << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000U) != 0 ? (crc << 1) ^ 0x1EDC6F41U : crc << 1;
  }
  return ~crc;
}

using Crc32Function = std::uint32_t (*)(const std::uint8_t*, std::uint32_t);

struct Implementation {
  const char* name;
  Crc32Function crc;
  bool (*supported)() noexcept;
};

// Fills the `supported` slot of routines that have no CPU requirement, so the loop needs no null
// check.
bool Always() noexcept { return true; }

// The reference is in the table too. In the comparison tests it only meets itself, so its real
// checks are the fixed values and the bitwise loop.
constexpr Implementation kImplementations[] = {
    {"computeCrc32", computeCrc32, Always},
    {"reference", computeCrc32Reference, Always},
    {"table", computeCrc32Table, Always},
    {"clmul", computeCrc32Clmul, Crc32ClmulSupported},
    {"vclmul", computeCrc32Vclmul, Crc32VclmulSupported},
};

struct CheckValue {
  const char* text;
  std::uint32_t crc;
};

constexpr CheckValue kCheckValues[] = {
    {"123456789", 0x05440F15U},
    {"abc", 0x2C2E6092U},
    {"", 0},
};

// Runs `check` for every implementation this CPU can run; lists the ones it cannot.
template <class Check>
void ForEachImplementation(Check&& check) {
  for (const Implementation& impl : kImplementations) {
    if (!impl.supported()) {
      std::cout << "[ SKIPPED  ] " << impl.name << ": not supported by this CPU\n";
      // Only this routine is passed over; the test goes on with the next row. A failed ASSERT
      // inside `check` likewise leaves just the lambda, so later routines still run.
      continue;
    }
    SCOPED_TRACE(impl.name);
    check(impl);
  }
}

TEST(Crc32, EveryImplementationMatchesTheCheckValues) {
  ForEachImplementation([](const Implementation& impl) {
    for (const CheckValue& row : kCheckValues) {
      SCOPED_TRACE(row.text);
      const auto* data = reinterpret_cast<const std::uint8_t*>(row.text);
      EXPECT_EQ(impl.crc(data, static_cast<std::uint32_t>(std::strlen(row.text))), row.crc);
    }
  });
}

TEST(Crc32, EveryImplementationGivesZeroForNullOrEmpty) {
  // A real byte with length 0 shows that the length alone decides, while null with length 100 must
  // return before anything is read.
  const std::uint8_t byte = 0x5A;
  ForEachImplementation([&](const Implementation& impl) {
    EXPECT_EQ(impl.crc(nullptr, 100), 0U);
    EXPECT_EQ(impl.crc(nullptr, 0), 0U);
    EXPECT_EQ(impl.crc(&byte, 0), 0U);
  });
}

TEST(Crc32, ReferenceTableMatchesTheBitwiseDefinition) {
  std::mt19937 random(99);
  std::vector<std::uint8_t> buffer(600);
  for (auto& b : buffer) b = static_cast<std::uint8_t>(random());
  for (std::uint32_t length = 0; length <= buffer.size(); ++length) {
    ASSERT_EQ(computeCrc32Reference(buffer.data(), length), BitwiseCrc32(buffer.data(), length)) << length;
  }
}

// Lengths around every block, lane and stride boundary of the folding forms.
TEST(Crc32, EveryImplementationMatchesTheReferenceAtBlockBoundaries) {
  std::mt19937 random(7);
  // The longest read starts at 28 and covers 4096 + 16 bytes, ending at 4140 of the 4160
  // available.
  std::vector<std::uint8_t> buffer(4 * 1024 + 64);
  for (auto& b : buffer) b = static_cast<std::uint8_t>(random());
  constexpr std::uint32_t kBoundaries[] = {16, 32, 128, 256, 384, 512, 1024, 4096};
  ForEachImplementation([&](const Implementation& impl) {
    for (const std::uint32_t boundary : kBoundaries) {
      // The smallest boundary is 16, so the unsigned subtraction reaches 0 but cannot wrap.
      for (std::uint32_t length = boundary - 16; length <= boundary + 16; ++length) {
        for (std::uint32_t align = 0; align < 32; align += 7) {
          const std::uint8_t* data = buffer.data() + align;
          ASSERT_EQ(impl.crc(data, length), computeCrc32Reference(data, length))
              << "length " << length << " align " << align;
        }
      }
    }
  });
}

TEST(Crc32, EveryImplementationMatchesTheReferenceOnRandomLengthsAndAlignments) {
  // One generator serves all routines in turn, so each gets its own sequence of lengths and
  // offsets.
  std::mt19937 random(1234);
  std::vector<std::uint8_t> buffer(10000 + 64);
  for (auto& b : buffer) b = static_cast<std::uint8_t>(random());
  // Both bounds are inclusive: the furthest read ends at 63 + 10000, inside the 10064 bytes.
  std::uniform_int_distribution<std::uint32_t> lengths(0, 10000);
  std::uniform_int_distribution<std::uint32_t> alignments(0, 63);
  ForEachImplementation([&](const Implementation& impl) {
    for (int round = 0; round < 3000; ++round) {
      const std::uint32_t length = lengths(random);
      const std::uint32_t align = alignments(random);
      const std::uint8_t* data = buffer.data() + align;
      ASSERT_EQ(impl.crc(data, length), computeCrc32Reference(data, length))
          << "length " << length << " align " << align;
    }
  });
}

// Runs of equal bytes and single set bits: patterns where a wrong fold constant
// cancels out less often than on random data.
TEST(Crc32, EveryImplementationMatchesTheReferenceOnSparseData) {
  std::vector<std::uint8_t> buffer(3000);
  ForEachImplementation([&](const Implementation& impl) {
    // 61 leaves 5 when divided by 8, so successive steps visit all eight positions within a byte.
    // Bit 61, for example, is byte 7 with mask 0x80 >> 5 = 0x04.
    for (std::size_t bit = 0; bit < buffer.size() * 8; bit += 61) {
      std::fill(buffer.begin(), buffer.end(), 0);
      buffer[bit / 8] = static_cast<std::uint8_t>(0x80U >> (bit % 8));
      const auto length = static_cast<std::uint32_t>(buffer.size());
      ASSERT_EQ(impl.crc(buffer.data(), length), computeCrc32Reference(buffer.data(), length)) << "bit " << bit;
    }
    std::fill(buffer.begin(), buffer.end(), 0xFF);
    const auto length = static_cast<std::uint32_t>(buffer.size());
    EXPECT_EQ(impl.crc(buffer.data(), length), computeCrc32Reference(buffer.data(), length));
  });
}

TEST(Crc32, FoldConstantsAreRemaindersOfPowersOfX) {
  // x^k for k < 32 is its own remainder, x^32 leaves the polynomial, and the table's
  // entry for 0x01 is x^32 as well.
  for (unsigned k = 0; k < 32; ++k) EXPECT_EQ(qxcrc::XPowModP(k), 1U << k) << k;
  EXPECT_EQ(qxcrc::XPowModP(32), qxcrc::kPolynomial);
  // A 0x01 byte followed by n - 4 zero bytes is x^(8n - 32); the register from zero
  // after it is that times x^32, reduced.
  for (unsigned n : {4U, 16U, 24U, 136U, 264U}) {
    // n must be at least 4 to leave room for the 0x01 byte; n = 4 is that byte alone and yields
    // x^32.
    std::vector<std::uint8_t> message(n - 3, 0);
    message[0] = 0x01;
    EXPECT_EQ(qxcrc::UpdateTable(0, message.data(), message.size()), qxcrc::XPowModP(8 * n)) << n;
  }
}

}  // namespace
