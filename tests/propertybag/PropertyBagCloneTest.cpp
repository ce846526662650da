// Clone and CopyFrom: contents, marks, independence, foreign sources and failures.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/propertybag/BagTestSupport.h"
#include "tests/propertybag/ForeignPropertyBag.h"

namespace {

using bagtest::AllTags;
using bagtest::ForeignPropertyBag;
using bagtest::ModifiedTags;
using bagtest::NewBag;
using bagtest::StringOf;
using Tags = std::vector<ULONG>;

// Seconds from the start of 1904, where the bag's timestamps count from, to the start of 1970: 66
// years with 17 leap days are 24107 days, times 86400.
constexpr std::int64_t kUnixEpoch = 2082844800;

// Returns the concrete object, not an interface, because CopyFrom takes its destination in that
// form.
ComPtr<CtqDynamicPropertyBagObject> NewDest() {
  CtqDynamicPropertyBagObject* raw = nullptr;
  EXPECT_EQ(CtqDynamicPropertyBagObject::CreateInstance(&raw), S_OK);
  raw->AddRef();
  return ComPtr<CtqDynamicPropertyBagObject>::Adopt(raw);
}

ComPtr<ItqSysPropertyBag4> CloneOf(ItqSysPropertyBag4* bag) {
  ComPtr<ItqSysPropertyBag> copy;
  EXPECT_EQ(bag->Clone(copy.put()), S_OK);
  ComPtr<ItqSysPropertyBag4> copy4;
  EXPECT_EQ(copy.As(copy4), S_OK);
  return copy4;
}

// One of each type, as the controller's bag holds them.
void FillAllTypes(ItqSysPropertyBag4* bag) {
  const tqSysAttrTimestampUTC stamp{0x1234, 3700000000};
  ASSERT_EQ(bag->SetBool(0x1000, 1), S_OK);
  ASSERT_EQ(bag->SetInt(0x2000, -7), S_OK);
  ASSERT_EQ(bag->SetUInt(0x3000, 0xFFFFFFFFu), S_OK);
  ASSERT_EQ(bag->SetDouble(0x4000, 51.5), S_OK);
  ASSERT_EQ(bag->SetGuid(0x5000, bagtest::kGuid), S_OK);
  ASSERT_EQ(bag->SetString(0x6000, L"Qxonic"), S_OK);
  // A null string is still a property: tag 0x6001 exists and is listed, and its getter succeeds
  // with null.
  ASSERT_EQ(bag->SetString(0x6001, nullptr), S_OK);
  ASSERT_EQ(bag->SetTimestamp(0x7000, &stamp), S_OK);
}

void ExpectAllTypes(ItqSysPropertyBag4* bag) {
  // The whole list is compared, order included, so a leftover or extra tag fails here. The tests
  // below rely on this to show that old contents are gone.
  EXPECT_EQ(AllTags(bag), (Tags{0x1000, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000, 0x6001, 0x7000}));
  std::int32_t b = 0, i = 0;
  ULONG u = 0;
  double d = 0;
  GUID g{};
  tqSysAttrTimestampUTC t{};
  EXPECT_EQ(bag->GetBool(0x1000, &b), S_OK);
  EXPECT_EQ(bag->GetInt(0x2000, &i), S_OK);
  EXPECT_EQ(bag->GetUInt(0x3000, &u), S_OK);
  EXPECT_EQ(bag->GetDouble(0x4000, &d), S_OK);
  EXPECT_EQ(bag->GetGuid(0x5000, &g), S_OK);
  EXPECT_EQ(bag->GetTimestamp(0x7000, &t), S_OK);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(i, -7);
  EXPECT_EQ(u, 0xFFFFFFFFu);
  EXPECT_EQ(d, 51.5);
  EXPECT_EQ(g, bagtest::kGuid);
  EXPECT_EQ(t.fraction, 0x1234u);
  EXPECT_EQ(t.seconds, 3700000000);
  EXPECT_EQ(StringOf(bag, 0x6000), L"Qxonic");
  EXPECT_EQ(StringOf(bag, 0x6001), L"<null>");
}

TEST(PropertyBagClone, CopiesEveryValueButNoMarks) {
  auto source = NewBag();
  FillAllTypes(source.get());
  auto clone = CloneOf(source.get());
  ASSERT_TRUE(clone);
  EXPECT_NE(static_cast<void*>(clone.get()), static_cast<void*>(source.get()));
  ExpectAllTypes(clone.get());
  EXPECT_EQ(clone->ClearModified(), S_FALSE);
  // Eight setter calls left eight marks, the one for the null string included.
  EXPECT_EQ(ModifiedTags(source.get()).size(), 8u) << "cloning leaves the source's marks alone";
}

// Overwrites, removes and adds in the clone, then checks the source in full, where a stray 0x8000
// would break the tag list. Emptying the source afterwards tests the other direction.
TEST(PropertyBagClone, CloneAndSourceAreIndependent) {
  auto source = NewBag();
  FillAllTypes(source.get());
  auto clone = CloneOf(source.get());
  ASSERT_EQ(clone->SetString(0x6000, L"changed"), S_OK);
  ASSERT_EQ(clone->RemoveProperty(0x2000), S_OK);
  ASSERT_EQ(clone->SetInt(0x8000, 1), S_OK);
  ExpectAllTypes(source.get());
  ASSERT_EQ(source->RemoveAllProperties(), S_OK);
  EXPECT_EQ(StringOf(clone.get(), 0x6000), L"changed");
  EXPECT_EQ(clone->Exists(0x1000), S_OK);
}

TEST(PropertyBagClone, CloneOfAnEmptyBagIsEmpty) {
  auto source = NewBag();
  auto clone = CloneOf(source.get());
  ASSERT_TRUE(clone);
  EXPECT_EQ(AllTags(clone.get()), Tags{});
}

TEST(PropertyBagCopyFrom, ReplacesTheContentsAndTakesTheSourceMarks) {
  auto source = NewBag();
  FillAllTypes(source.get());
  // Filling the bag marked everything, so the marks are cleared first. Only the two set next
  // should then arrive in the destination.
  ASSERT_EQ(source->ClearModified(), S_OK);
  ASSERT_EQ(source->MarkModified(0x4000), S_OK);
  ASSERT_EQ(source->MarkModified(0x6001), S_OK);
  auto dest = NewDest();
  // A tag the source lacks, which must vanish when the contents are replaced.
  ASSERT_EQ(dest->SetInt(0x9000, 1), S_OK);

  ASSERT_EQ(CtqDynamicPropertyBag::CopyFrom(dest.get(), source.get()), S_OK);
  ExpectAllTypes(dest.get());
  EXPECT_EQ(ModifiedTags(dest.get()), (Tags{0x4000, 0x6001}));
  EXPECT_EQ(CtqDynamicPropertyBag::CopyFrom(dest.get(), nullptr), E_POINTER);
}

TEST(PropertyBagCopyFrom, ForeignBagWithoutTimestampsGoesThroughLocalTime) {
  // One hour ahead of UTC in winter and two in summer, so a conversion that ignored daylight
  // saving would miss one of the first two cases.
  bagtest::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  // The first case is 12:00 UTC on 1 July 2021, read as 14:00 local time and converted back; its
  // fraction of 0.4 s is dropped. The second is 08:30 UTC on 15 January, 09:30 local. The third is
  // one and a half seconds past that minute and becomes two. Times before 1970 come back as the
  // all-zero timestamp, just like an unset one.
  constexpr struct {
    const char* name;
    tqSysAttrTimestampUTC in;
    std::int64_t seconds;  // expected whole seconds; 0: the all-zero timestamp
  } kCases[] = {
      {"summer time", {0x6666666666666666ull, kUnixEpoch + 1625140800}, kUnixEpoch + 1625140800},
      {"winter time", {0, kUnixEpoch + 1610699400}, kUnixEpoch + 1610699400},
      {"half second rounds to even", {0x8000000000000000ull, kUnixEpoch + 1610699401}, kUnixEpoch + 1610699402},
      {"unset", {0, 0}, 0},
      {"before 1970", {0, kUnixEpoch - 618105600}, 0},
      {"before 1904", {0, -86400 * 400}, 0},
  };
  auto source = ForeignPropertyBag::Make();
  ULONG tag = 0x7000;
  // Stored through inner because the foreign interface has no timestamp setter. The rows take tags
  // 0x7000 to 0x7005 in table order, and the loop below walks them the same way.
  for (const auto& row : kCases) ASSERT_EQ(source->inner->SetTimestamp(tag++, &row.in), S_OK);
  ASSERT_EQ(source->inner->SetString(0x6000, L"Qxonic"), S_OK);
  ASSERT_EQ(source->inner->SetGuid(0x5000, bagtest::kGuid), S_OK);

  auto dest = NewDest();
  ASSERT_EQ(CtqDynamicPropertyBag::CopyFrom(dest.get(), source.get()), S_OK);
  EXPECT_TRUE(source->askedForBag2);
  // One date-time read for each of the six rows: the copier neither retries nor reads twice.
  EXPECT_EQ(source->dateTimeReads, 6);
  tag = 0x7000;
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    // Starts away from zero so that a getter which left it untouched could not pass the all-zero
    // cases.
    tqSysAttrTimestampUTC out{1, 1};
    EXPECT_EQ(dest->GetTimestamp(tag++, &out), S_OK);
    EXPECT_EQ(out.fraction, 0u);
    EXPECT_EQ(out.seconds, row.seconds);
  }
  EXPECT_EQ(StringOf(dest.get(), 0x6000), L"Qxonic");
  // The inner bag does hold marks from its setters, but the foreign interface offers no way to ask
  // for them.
  EXPECT_EQ(dest->ClearModified(), S_FALSE) << "a source without marks gives none";
}

TEST(PropertyBagCopyFrom, StopsAtTheFirstFailureKeepingWhatWasCopied) {
  constexpr HRESULT kDenied = hostapi::Hr(0x80070005);
  // Tags are visited in the order 0x1000, 0x2000, 0x3000, so the copied count is the number of
  // tags before the failing one: a failure at 0x2000 leaves 1. An unknown type code gives E_FAIL,
  // whereas the other rows expect the source's own error passed on.
  constexpr struct {
    const char* name;
    ULONG failReadOf, failTypeOf, oddTypeOf;
    HRESULT enumResult;
    HRESULT expected;
    std::size_t copied;  // tags in the destination afterwards
  } kCases[] = {
      {"string read fails", 0x2000, ForeignPropertyBag::kNoTag, ForeignPropertyBag::kNoTag, S_OK, kDenied, 1},
      {"date-time read fails", 0x3000, ForeignPropertyBag::kNoTag, ForeignPropertyBag::kNoTag, S_OK, kDenied, 2},
      {"type query fails", ForeignPropertyBag::kNoTag, 0x1000, ForeignPropertyBag::kNoTag, S_OK, kDenied, 0},
      {"unknown type code", ForeignPropertyBag::kNoTag, ForeignPropertyBag::kNoTag, 0x2000, S_OK, E_FAIL, 1},
      {"enumeration fails", ForeignPropertyBag::kNoTag, ForeignPropertyBag::kNoTag, ForeignPropertyBag::kNoTag,
       E_OUTOFMEMORY, E_OUTOFMEMORY, 0},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    auto source = ForeignPropertyBag::Make();
    const tqSysAttrTimestampUTC stamp{0, 3700000000};
    ASSERT_EQ(source->inner->SetInt(0x1000, 1), S_OK);
    ASSERT_EQ(source->inner->SetString(0x2000, L"text"), S_OK);
    ASSERT_EQ(source->inner->SetTimestamp(0x3000, &stamp), S_OK);
    source->failReadOf = row.failReadOf;
    source->failTypeOf = row.failTypeOf;
    source->oddTypeOf = row.oddTypeOf;
    source->enumResult = row.enumResult;
    auto dest = NewDest();
    ASSERT_EQ(dest->SetInt(0x9000, 1), S_OK);

    EXPECT_EQ(CtqDynamicPropertyBag::CopyFrom(dest.get(), source.get()), row.expected);
    EXPECT_EQ(AllTags(dest.get()).size(), row.copied);
    // This holds for the failed enumeration too, so a caller cannot count on the old contents
    // surviving an error.
    EXPECT_EQ(dest->Exists(0x9000), S_FALSE) << "the old contents are gone";
  }
}

TEST(PropertyBagCopyFrom, EmptyForeignBagEmptiesTheDestination) {
  auto source = ForeignPropertyBag::Make();
  auto dest = NewDest();
  ASSERT_EQ(dest->SetInt(0x9000, 1), S_OK);
  EXPECT_EQ(CtqDynamicPropertyBag::CopyFrom(dest.get(), source.get()), S_OK);
  EXPECT_EQ(AllTags(dest.get()), Tags{});
  EXPECT_EQ(dest->ClearModified(), S_FALSE);
}

}  // namespace
