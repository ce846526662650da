/*
 * Converts between broken-down local time and AbsTime, whose seconds differ from Unix time by
 * kAbsTimeUnixEpochOffset. The fixture sets the process-wide TZ variable, so a test picks its zone
 * before converting and UTC is put back afterwards. Expected values come from Broken and are
 * compared field by field. The remaining tests pin down rounding around the epoch and the position
 * recorded in the exceptions for times that cannot be converted.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "qx/util/AbsTime.h"
#include "qx/util/Exception.h"

namespace qx::util {
namespace {

// The fraction counts in units of 2^-64 s, so 2^62 is a quarter of a second and three times that
// is 0.75 s.
constexpr std::uint64_t kQuarter = 0x4000000000000000ull;

// Each test names its zone explicitly so results do not depend on the machine.
class LocalTime : public ::testing::Test {
 protected:
  void UseZone(const char* zone) {
    setenv("TZ", zone, 1);
    // Makes the C library read the changed TZ variable; localtime_r, for one, need not do so by
    // itself.
    tzset();
  }
  void SetUp() override { UseZone("UTC"); }
  void TearDown() override { UseZone("UTC"); }
};

// Takes calendar numbers as people write them and shifts them to the bases of struct tm: year 2001
// becomes 101 and September becomes 8.
struct tm Broken(int year, int month, int day, int hour, int minute, int second) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // A negative value makes mktime work out whether summer time applies, which the CET zone needs
  // for the July moment.
  t.tm_isdst = -1;
  return t;
}

// Weekday, day of the year and the summer time flag are left out, since Broken does not compute
// them.
void ExpectSameMoment(const struct tm& got, const struct tm& want) {
  EXPECT_EQ(got.tm_year, want.tm_year);
  EXPECT_EQ(got.tm_mon, want.tm_mon);
  EXPECT_EQ(got.tm_mday, want.tm_mday);
  EXPECT_EQ(got.tm_hour, want.tm_hour);
  EXPECT_EQ(got.tm_min, want.tm_min);
  EXPECT_EQ(got.tm_sec, want.tm_sec);
}

TEST_F(LocalTime, KnownDateCountsFrom1904) {
  const AbsTime t = LocalTimeToAbsTime(Broken(2001, 9, 9, 1, 46, 40));
  // 2001-09-09 01:46:40 UTC is Unix second 1000000000, which leaves the epoch offset as the only
  // other term.
  EXPECT_EQ(t.seconds, 1000000000 + kAbsTimeUnixEpochOffset);
  EXPECT_EQ(t.fraction, 0u);
}

TEST_F(LocalTime, RoundTripsInSeveralZones) {
  constexpr const char* kZones[] = {"UTC", "XST-2", "YST+5", "CET-1CEST,M3.5.0,M10.5.0/3"};
  const struct tm moments[] = {Broken(1970, 1, 1, 0, 0, 1), Broken(2024, 2, 29, 23, 59, 59),
                               Broken(2023, 7, 15, 12, 0, 0), Broken(2099, 12, 31, 8, 30, 0)};
  for (const char* zone : kZones) {
    SCOPED_TRACE(zone);
    UseZone(zone);
    for (const auto& moment : moments) {
      // The epoch second itself is refused in zones east of UTC: mktime gives below 1.
      struct tm probe = moment;
      // mktime normalises its argument, so it works on a copy. At two hours east, the first moment
      // gives 1 - 7200 = -7199 and is skipped.
      if (std::mktime(&probe) < 1) continue;
      ExpectSameMoment(AbsTimeToLocalTime(LocalTimeToAbsTime(moment), false), moment);
    }
  }
}

TEST_F(LocalTime, ZoneOffsetIsApplied) {
  UseZone("XST-2");  // two hours east of UTC
  const struct tm local = AbsTimeToLocalTime(AbsTime{0, kAbsTimeUnixEpochOffset + 3600}, false);
  // One hour after the epoch in UTC is 03:00 on a clock two hours ahead.
  EXPECT_EQ(local.tm_hour, 3);
  EXPECT_EQ(local.tm_year, 70);
}

struct RoundingCase {
  const char* name;
  AbsTime t;
  bool roundToNearest;
  struct tm expected;
};

TEST_F(LocalTime, RoundsAfterMovingToThe1970Epoch) {
  // The fraction always counts upwards, so -0.75 s is stored as second -1 plus a quarter.
  const RoundingCase cases[] = {
      {"10.25 s nearest", AbsTime{kQuarter, kAbsTimeUnixEpochOffset + 10}, true, Broken(1970, 1, 1, 0, 0, 10)},
      {"10.75 s nearest", AbsTime{3 * kQuarter, kAbsTimeUnixEpochOffset + 10}, true, Broken(1970, 1, 1, 0, 0, 11)},
      {"10.75 s truncated", AbsTime{3 * kQuarter, kAbsTimeUnixEpochOffset + 10}, false, Broken(1970, 1, 1, 0, 0, 10)},
      // -0.75 s: toward zero is the epoch itself, nearest is the second before.
      {"-0.75 s truncated", AbsTime{kQuarter, kAbsTimeUnixEpochOffset - 1}, false, Broken(1970, 1, 1, 0, 0, 0)},
      {"-0.75 s nearest", AbsTime{kQuarter, kAbsTimeUnixEpochOffset - 1}, true, Broken(1969, 12, 31, 23, 59, 59)},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ExpectSameMoment(AbsTimeToLocalTime(row.t, row.roundToNearest), row.expected);
  }
}

template <class F>
void ExpectOutOfRangeAt(F&& call, const char* file, std::uint32_t line) {
  // Only OutOfRange is caught; another exception type escapes and fails the test.
  try {
    call();
    ADD_FAILURE() << "no exception";
  } catch (const exception::OutOfRange& e) {
    EXPECT_STREQ(e.File(), file);
    EXPECT_EQ(e.Line(), line);
  }
}

TEST_F(LocalTime, UnrepresentableTimesRaiseFromTheirFixedSites) {
  // Moving to the 1970 epoch subtracts the offset, which for INT64_MIN + 5 would leave the 64-bit
  // range.
  constexpr AbsTime kUnrepresentable[] = {kAbsTimeMax, kAbsTimeMin, AbsTime{0, INT64_MIN + 5}};
  for (const AbsTime& t : kUnrepresentable) {
    SCOPED_TRACE(t.seconds);
    ExpectOutOfRangeAt([&] { AbsTimeToLocalTime(t, true); }, "qx/util/osdep/AbsTimeToString", 104);
  }
}

TEST_F(LocalTime, MktimeResultBelowOneRaises) {
  // In UTC the first time is Unix second 0 and the second is negative. Mktime also reports failure
  // as -1, so a limit of 1 covers that too.
  const struct tm kRefused[] = {Broken(1970, 1, 1, 0, 0, 0), Broken(1969, 6, 1, 0, 0, 0)};
  for (const auto& t : kRefused) {
    SCOPED_TRACE(t.tm_year);
    ExpectOutOfRangeAt([&] { LocalTimeToAbsTime(t); }, "qx/util/osdep/LocalDateTimeToAbsTime", 44);
  }
}

}  // namespace
}  // namespace qx::util
