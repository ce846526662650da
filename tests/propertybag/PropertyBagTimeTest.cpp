// Timestamps and their local date-time view.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/propertybag/BagTestSupport.h"

namespace {

using bagtest::NewBag;
using bagtest::SameDateTime;

// Stores timestamps in a bag and reads them back either whole or as a local date and time. A
// timestamp is a binary fraction of a second followed by whole seconds counted from the start of
// 1904. GetDateTime rounds to a full second and converts to the local zone, so those tests fix the
// zone first.
constexpr ULONG kTag = 0x7000;
// 2^63 out of 2^64, which is exactly half a second.
constexpr std::uint64_t kHalf = 0x8000000000000000ull;
constexpr std::uint32_t kNo = 0xFFFFFFFFu;
constexpr tqSysDateTime kNoTime{kNo, kNo, kNo, kNo, kNo, kNo};
// Seconds from 1904-01-01 to 1970-01-01; 3700000000 minus this is 1617155200 in Unix time, or
// 2021-03-31 01:46:40 UTC.
constexpr std::int64_t kUnixEpoch = 2082844800;

TEST(PropertyBagTime, TimestampRoundTripsAllSixteenBytes) {
  auto bag = NewBag();
  const tqSysAttrTimestampUTC in{0x0123456789ABCDEFull, -42};
  ASSERT_EQ(bag->SetTimestamp(kTag, &in), S_OK);
  tqSysAttrTimestampUTC out{};
  ASSERT_EQ(bag->GetTimestamp(kTag, &out), S_OK);
  EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
}

TEST(PropertyBagTime, DateTimeIsTheRoundedLocalTime) {
  // Ties go to the even second: 0.5 becomes 0 and 1.5 becomes 2. The last row's fraction of 1
  // rounds away, yet it still yields a date because the stamp is not all zero.
  constexpr struct {
    const char* name;
    const char* zone;
    tqSysAttrTimestampUTC stamp;
    tqSysDateTime expected;
  } kCases[] = {
      {"half second ties down to even", "UTC0", {kHalf, kUnixEpoch}, {1970, 1, 1, 0, 0, 0}},
      {"half second ties up to even", "UTC0", {kHalf, kUnixEpoch + 1}, {1970, 1, 1, 0, 0, 2}},
      {"above half rounds up", "UTC0", {0xC000000000000000ull, kUnixEpoch}, {1970, 1, 1, 0, 0, 1}},
      {"local zone applies", "EST5", {kHalf, kUnixEpoch}, {1969, 12, 31, 19, 0, 0}},
      {"a 2021 time", "UTC0", {0, 3700000000}, {2021, 3, 31, 1, 46, 40}},
      {"a 2021 time west of UTC", "EST5", {0, 3700000000}, {2021, 3, 30, 20, 46, 40}},
      {"only all-zero means unset", "UTC0", {1, 0}, {1904, 1, 1, 0, 0, 0}},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    bagtest::ScopedTimeZone zone(row.zone);
    auto bag = NewBag();
    ASSERT_EQ(bag->SetTimestamp(kTag, &row.stamp), S_OK);
    tqSysDateTime out{};
    EXPECT_EQ(bag->GetDateTime(kTag, &out), S_OK);
    EXPECT_TRUE(SameDateTime(out, row.expected))
        << out.year << "-" << out.month << "-" << out.day << " " << out.hour << ":" << out.minute << ":" << out.second;
  }
}

TEST(PropertyBagTime, NoTimeIsReportedAsAllOnes) {
  bagtest::ScopedTimeZone zone("UTC0");
  auto bag = NewBag();
  const tqSysAttrTimestampUTC zero{0, 0};
  const tqSysAttrTimestampUTC farFuture{0, INT64_MAX};
  ASSERT_EQ(bag->SetTimestamp(1, &zero), S_OK);
  ASSERT_EQ(bag->SetTimestamp(2, &farFuture), S_OK);
  ASSERT_EQ(bag->SetInt(3, 5), S_OK);
  constexpr struct {
    const char* name;
    ULONG tag;
    HRESULT result;
  } kCases[] = {
      {"all-zero timestamp", 1, S_OK},
      {"beyond what local time can show", 2, S_OK},
      {"another type", 3, QX_E_WRONG_TYPE},
      {"missing", 4, QX_E_NOT_FOUND},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    // None of the six fields starts as all ones, so the comparison proves that GetDateTime fills
    // them even when it fails.
    tqSysDateTime out{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(bag->GetDateTime(row.tag, &out), row.result);
    EXPECT_TRUE(SameDateTime(out, kNoTime));
  }
}

}  // namespace
