/*
 * Checks the conversion of a 128-bit time, whole seconds plus a 64-bit binary fraction, into a
 * signed 64-bit count of a chosen unit. One table pairs times with expected counts for the
 * rounding modes, a second holds inputs that must end in an error status. The remaining tests fix
 * how an existing status is treated, that the status pointer may be null, and the memory layout.
 */
#include "qx/util/AbsTime.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qx::util {
namespace {

// The fraction counts steps of 2^-64 s, so the top bit alone is 2^63 / 2^64 = 0.5 s and the next
// one 0.25 s.
constexpr std::uint64_t kHalf = 0x8000000000000000ull;
constexpr std::uint64_t kQuarter = 0x4000000000000000ull;

// Takes the whole seconds first, although the struct stores the fraction first. The fraction
// always adds upward, also below zero: -2.5 s is written as Seconds(-3, kHalf), that is -3 + 0.5.
constexpr AbsTime Seconds(std::int64_t whole, std::uint64_t fraction = 0) { return AbsTime{fraction, whole}; }

struct UnitsCase {
  const char* name;
  AbsTime t;
  TimeUnit unit;
  Rounding rounding;
  std::int64_t expected;
};

// Ties go to the even count: 2.5 s gives 2 and 3.5 s gives 4, while 150 s is 2.5 minutes and gives
// 2. In the row just over half a day, 43200 s alone would be a tie and give 0; the one extra step
// of 2^-64 s tips it to 1. For -0.25 s the fraction is three quarters, as -1 + 0.75.
constexpr UnitsCase kUnitsCases[] = {
    {"2.5 s nearest-even", Seconds(2, kHalf), TimeUnit::Seconds, Rounding::ToNearestEven, 2},
    {"2.5 s toward zero", Seconds(2, kHalf), TimeUnit::Seconds, Rounding::TowardZero, 2},
    {"2.5 s toward positive", Seconds(2, kHalf), TimeUnit::Seconds, Rounding::TowardPositive, 3},
    {"2.5 s toward negative", Seconds(2, kHalf), TimeUnit::Seconds, Rounding::TowardNegative, 2},
    {"3.5 s nearest-even", Seconds(3, kHalf), TimeUnit::Seconds, Rounding::ToNearestEven, 4},
    {"2.75 s nearest", Seconds(2, kHalf | kQuarter), TimeUnit::Seconds, Rounding::ToNearestEven, 3},
    {"2.25 s nearest", Seconds(2, kQuarter), TimeUnit::Seconds, Rounding::ToNearestEven, 2},
    {"-2.5 s nearest-even", Seconds(-3, kHalf), TimeUnit::Seconds, Rounding::ToNearestEven, -2},
    {"-2.5 s toward zero", Seconds(-3, kHalf), TimeUnit::Seconds, Rounding::TowardZero, -2},
    {"-2.5 s toward positive", Seconds(-3, kHalf), TimeUnit::Seconds, Rounding::TowardPositive, -2},
    {"-2.5 s toward negative", Seconds(-3, kHalf), TimeUnit::Seconds, Rounding::TowardNegative, -3},
    {"-0.5 s toward zero", Seconds(-1, kHalf), TimeUnit::Seconds, Rounding::TowardZero, 0},
    {"-3 s exact toward zero", Seconds(-3), TimeUnit::Seconds, Rounding::TowardZero, -3},
    {"2.5 s in 100 ns", Seconds(2, kHalf), TimeUnit::HundredNanoseconds, Rounding::ToNearestEven, 25000000},
    {"1 s in attoseconds", Seconds(1), TimeUnit::Attoseconds, Rounding::TowardZero, 1000000000000000000},
    {"1 s in femtoseconds", Seconds(1), TimeUnit::Femtoseconds, Rounding::TowardZero, 1000000000000000},
    {"1 s in picoseconds", Seconds(1), TimeUnit::Picoseconds, Rounding::TowardZero, 1000000000000},
    {"1.5 s in nanoseconds", Seconds(1, kHalf), TimeUnit::Nanoseconds, Rounding::TowardZero, 1500000000},
    {"0.25 s in microseconds", Seconds(0, kQuarter), TimeUnit::Microseconds, Rounding::TowardZero, 250000},
    {"-0.25 s in milliseconds", Seconds(-1, 3 * kQuarter), TimeUnit::Milliseconds, Rounding::TowardZero, -250},
    // 2^-64 s is far below a millisecond: only the directed roundings see it.
    {"smallest fraction up", Seconds(0, 1), TimeUnit::Milliseconds, Rounding::TowardPositive, 1},
    {"smallest fraction nearest", Seconds(0, 1), TimeUnit::Milliseconds, Rounding::ToNearestEven, 0},
    {"90 s in minutes nearest-even", Seconds(90), TimeUnit::Minutes, Rounding::ToNearestEven, 2},
    {"150 s in minutes nearest-even", Seconds(150), TimeUnit::Minutes, Rounding::ToNearestEven, 2},
    {"-90 s in minutes toward zero", Seconds(-90), TimeUnit::Minutes, Rounding::TowardZero, -1},
    {"-90 s in minutes toward negative", Seconds(-90), TimeUnit::Minutes, Rounding::TowardNegative, -2},
    {"5400 s in hours toward positive", Seconds(5400), TimeUnit::Hours, Rounding::TowardPositive, 2},
    {"1.5 days nearest-even", Seconds(129600), TimeUnit::Days, Rounding::ToNearestEven, 2},
    {"just over half a day", Seconds(43200, 1), TimeUnit::Days, Rounding::ToNearestEven, 1},
    {"largest time in days", kAbsTimeMax, TimeUnit::Days, Rounding::TowardZero, INT64_MAX / 86400},
    {"smallest time in seconds", kAbsTimeMin, TimeUnit::Seconds, Rounding::TowardNegative, INT64_MIN},
};

TEST(AbsTimeToUnits, ScalesAndRoundsPerUnitAndMode) {
  for (const auto& row : kUnitsCases) {
    SCOPED_TRACE(row.name);
    std::int32_t status = 0;
    // Status starts at 0 and must still be 0 afterwards, so an inexact result is not reported as a
    // warning.
    EXPECT_EQ(AbsTimeToUnits(row.t, row.unit, row.rounding, &status), row.expected);
    EXPECT_EQ(status, 0);
  }
}

// Only the status is compared for these rows; the returned count is ignored.
struct StatusCase {
  const char* name;
  AbsTime t;
  TimeUnit unit;
  Rounding rounding;
  std::int32_t expectedStatus;
};

// Units and rounding modes are tried just outside their ranges. 10 s is 10^19 attoseconds, above
// the signed 64-bit limit of about 9.22 * 10^18, whereas 1 s still fits. The largest time has a
// non-zero fraction, so rounding it up needs INT64_MAX + 1 seconds.
constexpr StatusCase kStatusCases[] = {
    {"unknown unit", Seconds(1), static_cast<TimeUnit>(11), Rounding::TowardZero, kAbsTimeInvalidArgument},
    {"negative unit", Seconds(1), static_cast<TimeUnit>(-1), Rounding::TowardZero, kAbsTimeInvalidArgument},
    {"rounding 0", Seconds(1), TimeUnit::Seconds, static_cast<Rounding>(0), kAbsTimeInvalidArgument},
    {"rounding 5", Seconds(1), TimeUnit::Seconds, static_cast<Rounding>(5), kAbsTimeInvalidArgument},
    {"largest time in attoseconds", kAbsTimeMax, TimeUnit::Attoseconds, Rounding::TowardZero, kAbsTimeOverflow},
    {"10 s in attoseconds", Seconds(10), TimeUnit::Attoseconds, Rounding::TowardZero, kAbsTimeOverflow},
    {"largest time rounded up", kAbsTimeMax, TimeUnit::Seconds, Rounding::TowardPositive, kAbsTimeOverflow},
    {"smallest time in ns", kAbsTimeMin, TimeUnit::Nanoseconds, Rounding::TowardZero, kAbsTimeOverflow},
};

TEST(AbsTimeToUnits, ReportsBadArgumentsAndOverflow) {
  for (const auto& row : kStatusCases) {
    SCOPED_TRACE(row.name);
    std::int32_t status = 0;
    AbsTimeToUnits(row.t, row.unit, row.rounding, &status);
    EXPECT_EQ(status, row.expectedStatus);

    // A warning is replaced; an earlier error stays.
    std::int32_t warning = 7;
    // Positive values are warnings and negative ones errors. An error overwrites 0 or a warning,
    // but the first error is kept, so a caller can pass one status through several calls and check
    // it at the end.
    AbsTimeToUnits(row.t, row.unit, row.rounding, &warning);
    EXPECT_EQ(warning, row.expectedStatus);
    std::int32_t earlier = -1;
    AbsTimeToUnits(row.t, row.unit, row.rounding, &earlier);
    EXPECT_EQ(earlier, -1);
  }
}

TEST(AbsTimeToUnits, SuccessLeavesAWarningAlone) {
  // Success does not reset the status to 0 either, so the warning is still there for the caller.
  std::int32_t status = 7;
  EXPECT_EQ(AbsTimeToUnits(Seconds(5), TimeUnit::Seconds, Rounding::TowardZero, &status), 5);
  EXPECT_EQ(status, 7);
}

TEST(AbsTimeToUnits, NullStatusIsAllowed) {
  // A bad unit with nowhere to report it still returns 0 instead of crashing.
  EXPECT_EQ(AbsTimeToUnits(Seconds(1), static_cast<TimeUnit>(99), Rounding::TowardZero, nullptr), 0);
}

TEST(AbsTime, LayoutMatchesTheHostTimestamp) {
  // Checked at compile time. Swapping the two members would also swap the meaning of every
  // AbsTime{fraction, seconds} initializer.
  static_assert(offsetof(AbsTime, fraction) == 0 && offsetof(AbsTime, seconds) == 8);
  EXPECT_EQ(kAbsTimeMax.seconds, INT64_MAX);
  EXPECT_EQ(kAbsTimeMax.fraction, UINT64_MAX);
  EXPECT_EQ(kAbsTimeMin.seconds, INT64_MIN);
  // The smallest time is a whole number of seconds, which is why it converts to INT64_MIN seconds
  // without overflow even when rounded toward negative.
  EXPECT_EQ(kAbsTimeMin.fraction, 0u);
}

}  // namespace
}  // namespace qx::util
