/*
 * Exercises three ways of producing an integer that must fit its target type: narrowing casts,
 * checked arithmetic and parsing of text. Most checks sit in pairs around a limit, with the last
 * value that fits beside the first that does not. The table-driven tests name the current row
 * through SCOPED_TRACE, so a failure shows which case broke. Range errors from casts and
 * arithmetic are expected as OutOfRange, while the parser reports UnableToConvert or
 * InvalidArgument.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "qx/util/Exception.h"
#include "qx/util/NumericCast.h"
#include "qx/util/SafeInteger.h"
#include "qx/util/StringToInteger.h"

namespace qx::util {
namespace {

using exception::InvalidArgument;
using exception::OutOfRange;
using exception::UnableToConvert;

TEST(NumericCast, ToUnsigned32KeepsValuesThatFit) {
  EXPECT_EQ(NumericCast<std::uint32_t>(std::size_t{0}), 0u);
  EXPECT_EQ(NumericCast<std::uint32_t>(std::uint64_t{0xFFFFFFFFu}), 0xFFFFFFFFu);
  EXPECT_EQ(NumericCast<std::uint32_t>(std::int64_t{42}), 42u);
}

TEST(NumericCast, ToUnsigned32RefusesValuesThatDoNot) {
  // A plain cast would turn 0x100000000 into 0.
  EXPECT_THROW(NumericCast<std::uint32_t>(std::uint64_t{0x100000000ull}), OutOfRange);
  EXPECT_THROW(NumericCast<std::uint32_t>(std::numeric_limits<std::size_t>::max()), OutOfRange);
  // The source is signed here: a plain cast of -1 would give 0xFFFFFFFF, a value that looks valid.
  EXPECT_THROW(NumericCast<std::uint32_t>(-1), OutOfRange);
}

struct ArithmeticCase {
  const char* name;
  std::uint32_t a;
  std::uint32_t b;
  bool overflows;
};

// The two middle rows straddle the limit: 0xFFFFFFF0 + 0xF is 0xFFFFFFFF and fits, while adding
// 0x10 gives 0x100000000.
constexpr ArithmeticCase kAddCases[] = {
    {"small", 1, 2, false},
    {"exactly the maximum", 0xFFFFFFF0u, 0xFu, false},
    {"one past the maximum", 0xFFFFFFF0u, 0x10u, true},
    {"two maxima", 0xFFFFFFFFu, 0xFFFFFFFFu, true},
};

// 0xFFFF * 0x10001 is exactly 0xFFFFFFFF. In the last row 0x40000000 * 4 is 0x100000000, which
// would wrap to a size of 0.
constexpr ArithmeticCase kMulCases[] = {
    {"small", 3, 4, false},
    {"by zero", 0xFFFFFFFFu, 0, false},
    {"exactly the maximum", 0xFFFFu * 0x10001u, 1, false},
    {"just past", 0x10000u, 0x10000u, true},
    {"a byte size that would wrap", 0x40000000u, 4, true},
};

TEST(SafeInteger, AddRaisesOnOverflow) {
  for (const auto& row : kAddCases) {
    SCOPED_TRACE(row.name);
    if (row.overflows)
      EXPECT_THROW(SafeAdd(row.a, row.b), OutOfRange);
    else
      EXPECT_EQ(SafeAdd(row.a, row.b), row.a + row.b);
  }
}

TEST(SafeInteger, MultiplyRaisesOnOverflow) {
  for (const auto& row : kMulCases) {
    SCOPED_TRACE(row.name);
    if (row.overflows)
      EXPECT_THROW(SafeMultiply(row.a, row.b), OutOfRange);
    else
      EXPECT_EQ(SafeMultiply(row.a, row.b), row.a * row.b);
  }
}

TEST(SafeInteger, SignedOverflowInBothDirections) {
  EXPECT_EQ(SafeAdd<std::int32_t>(-5, 3), -2);
  EXPECT_THROW(SafeAdd<std::int32_t>(INT32_MAX, 1), OutOfRange);
  EXPECT_THROW(SafeAdd<std::int32_t>(INT32_MIN, -1), OutOfRange);
  // The product is 2147483648, one more than INT32_MAX, so negating the minimum overflows although
  // no operand is large and positive.
  EXPECT_THROW(SafeMultiply<std::int32_t>(INT32_MIN, -1), OutOfRange);
}

struct ParseCase {
  const char* name;
  const char* text;
  int radix;
  std::int64_t expected;
  bool negative;
};

// For "129" in radix 8 the 9 is no digit, so the result is 1 * 8 + 2 = 10. In radix 16 the minus
// is an ordinary non-digit, so "-1" stops at once with 0 and is not marked negative.
constexpr ParseCase kParseCases[] = {
    {"decimal", "12345", 10, 12345, false},
    {"negative decimal", "-42", 10, -42, true},
    {"hex upper", "FF", 16, 255, false},
    {"hex lower", "7fffffff", 16, 0x7FFFFFFF, false},
    {"binary", "1011", 2, 11, false},
    {"radix 36", "zz", 36, 35 * 36 + 35, false},
    {"stops at the first non-digit", "12x4", 10, 12, false},
    {"digit beyond the radix ends the number", "129", 8, 10, false},
    {"minus only counts in radix 10", "-1", 16, 0, false},
};

TEST(StringToInteger, ParsesEachRadix) {
  for (const auto& row : kParseCases) {
    SCOPED_TRACE(row.name);
    // Starting from true proves that the parser writes the flag even when the number is not
    // negative.
    bool negative = true;
    // The last argument is false because the "-1" row in radix 16 has no digits and would
    // otherwise raise.
    EXPECT_EQ(StringToInteger<std::int64_t>(row.text, std::strlen(row.text), row.radix, negative, false), row.expected);
    EXPECT_EQ(negative, row.negative);
  }
}

TEST(StringToInteger, ReadsNoFurtherThanTheLength) {
  bool negative;
  EXPECT_EQ(StringToInteger<std::uint32_t>("123456", 3, 10, negative, true), 123u);
}

TEST(StringToInteger, OverflowOfTheTargetWidthRaises) {
  bool negative;
  EXPECT_EQ(StringToInteger<std::uint32_t>("4294967295", 10, 10, negative, true), 0xFFFFFFFFu);
  // Passing false here shows that the last argument governs missing digits only; overflow raises
  // either way.
  EXPECT_THROW(StringToInteger<std::uint32_t>("4294967296", 10, 10, negative, false), UnableToConvert);
  EXPECT_EQ(StringToInteger<std::uint8_t>("ff", 2, 16, negative, true), 0xFF);
  // The limit is that of the target type: 0x100 is 256, one more than a std::uint8_t holds.
  EXPECT_THROW(StringToInteger<std::uint8_t>("100", 3, 16, negative, true), UnableToConvert);
}

TEST(StringToInteger, NoDigitsRaiseOnlyWhenAsked) {
  constexpr const char* kNoDigits[] = {"", "-", "xyz", "-x"};
  for (const char* text : kNoDigits) {
    SCOPED_TRACE(text);
    bool negative;
    EXPECT_THROW(StringToInteger<std::int32_t>(text, std::strlen(text), 10, negative, true), UnableToConvert);
    EXPECT_EQ(StringToInteger<std::int32_t>(text, std::strlen(text), 10, negative, false), 0);
  }
  bool negative;
  // A null text yields 0 even with a length of 5, so the pointer must be checked before the length
  // is trusted.
  EXPECT_EQ(StringToInteger<std::int32_t>(nullptr, 5, 10, negative, false), 0);
}

TEST(StringToInteger, RadixOutside2To36IsRefused) {
  constexpr int kBadRadix[] = {-1, 0, 1, 37};
  for (int radix : kBadRadix) {
    SCOPED_TRACE(radix);
    bool negative;
    EXPECT_THROW(StringToInteger<std::int32_t>("1", 1, radix, negative, false), InvalidArgument);
  }
}

}  // namespace
}  // namespace qx::util
