#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "includes/firmwareImageUtils.h"

namespace {

// Bit by bit, straight from the definition, to check the table against.
std::uint32_t BitwiseCrc32(const std::uint8_t* data, std::uint32_t length) {
  if (data == nullptr || length == 0) return 0;
  std::uint32_t crc = 0xFFFFFFFFU;
  for (std::uint32_t i = 0; i < length; ++i) {
    crc ^= std::uint32_t{data[i]} << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000U) != 0 ? (crc << 1) ^ 0x1EDC6F41U : crc << 1;
  }
  return ~crc;
}

struct CheckValue {
  const char* text;
  std::uint32_t crc;
};

constexpr CheckValue kCheckValues[] = {
    {"123456789", 0x05440F15U},
    {"abc", 0x2C2E6092U},
    {"", 0},
};

TEST(Crc32, MatchesItsCheckValues) {
  for (const CheckValue& row : kCheckValues) {
    SCOPED_TRACE(row.text);
    const auto* data = reinterpret_cast<const std::uint8_t*>(row.text);
    const auto length = static_cast<std::uint32_t>(std::strlen(row.text));
    EXPECT_EQ(computeCrc32(data, length), row.crc);
    EXPECT_EQ(computeCrc32Reference(data, length), row.crc);
  }
}

TEST(Crc32, NullDataGivesZero) {
  EXPECT_EQ(computeCrc32(nullptr, 100), 0U);
  EXPECT_EQ(computeCrc32Reference(nullptr, 100), 0U);
}

TEST(Crc32, FastAndReferenceAgreeOnEveryLengthAndAlignment) {
  std::mt19937 random(1234);
  std::vector<std::uint8_t> buffer(4096 + 16);
  for (auto& b : buffer) b = static_cast<std::uint8_t>(random());
  for (int round = 0; round < 2000; ++round) {
    const std::uint32_t align = random() % 16;
    const std::uint32_t length = round < 300 ? static_cast<std::uint32_t>(round) : random() % 4096;
    const std::uint8_t* data = buffer.data() + align;
    SCOPED_TRACE(testing::Message() << "align " << align << " length " << length);
    const std::uint32_t expected = BitwiseCrc32(data, length);
    ASSERT_EQ(computeCrc32Reference(data, length), expected);
    ASSERT_EQ(computeCrc32(data, length), expected);
  }
}

}  // namespace
