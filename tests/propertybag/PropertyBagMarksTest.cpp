// Modified marks: which operations make, keep and remove them.
#include <gtest/gtest.h>

#include "tests/propertybag/BagTestSupport.h"

namespace {

using bagtest::ModifiedTags;
using bagtest::NewBag;
using Tags = std::vector<ULONG>;

// Drives a bag's modified marks through its interface pointer and reads them back with
// ModifiedTags, or with ClearModified, which answers S_FALSE when there was no mark to clear.
// Successful setters and MarkModified add marks; UnmarkModified, ClearModified and the two removal
// calls take them away. Tests build their own bag, so marks from one do not reach another.
constexpr ULONG kA = 0x1000;
constexpr ULONG kB = 0x2000;

TEST(PropertyBagMarks, UnmarkReportsWhetherMarksAreLeft) {
  auto bag = NewBag();
  ASSERT_EQ(bag->SetInt(kB, 2), S_OK);
  ASSERT_EQ(bag->SetInt(kA, 1), S_OK);
  EXPECT_EQ(ModifiedTags(bag.get()), (Tags{kA, kB}));

  // The rows run in order on one bag. `left` stays 1 while kB is still marked, even for the
  // repeated and the missing tag, and drops to 0 once kB is unmarked.
  constexpr struct {
    ULONG tag;
    HRESULT result;
    std::int32_t left;
  } kSteps[] = {{kA, S_OK, 1}, {kA, S_FALSE, 1}, {kA + 1, QX_E_NOT_FOUND, 1}, {kB, S_OK, 0}, {kB, S_FALSE, 0}};
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.tag);
    std::int32_t left = 99;
    EXPECT_EQ(bag->UnmarkModified(step.tag, &left), step.result);
    EXPECT_EQ(left, step.left);
  }
  EXPECT_EQ(bag->ClearModified(), S_FALSE);
  ComPtr<ItqSysEnumPropertyTag> none;
  // Any non-null start value will do, as it is not dereferenced; the null check below then proves
  // that the call wrote the output.
  ItqSysEnumPropertyTag* marker = reinterpret_cast<ItqSysEnumPropertyTag*>(&none);
  EXPECT_EQ(bag->EnumModifiedPropertyTags(&marker), S_FALSE);
  EXPECT_EQ(marker, nullptr);
}

TEST(PropertyBagMarks, UnmarkWithoutOutputIsAllowed) {
  auto bag = NewBag();
  ASSERT_EQ(bag->SetInt(kA, 1), S_OK);
  EXPECT_EQ(bag->UnmarkModified(kA, nullptr), S_OK);
  EXPECT_EQ(bag->UnmarkModified(kA, nullptr), S_FALSE);
  EXPECT_EQ(bag->UnmarkModified(kB, nullptr), QX_E_NOT_FOUND);
}

TEST(PropertyBagMarks, EverySuccessfulSetterMarksEvenAnEqualValue) {
  auto bag = NewBag();
  ASSERT_EQ(bag->SetUInt(kA, 5), S_OK);
  ASSERT_EQ(bag->ClearModified(), S_OK);
  ASSERT_EQ(bag->SetUInt(kA, 5), S_OK);
  EXPECT_EQ(ModifiedTags(bag.get()), (Tags{kA}));
  ASSERT_EQ(bag->ClearModified(), S_OK);
  // The refused setter must leave the tag unmarked, hence the empty list.
  EXPECT_EQ(bag->SetInt(kA, 5), QX_E_WRONG_TYPE);
  EXPECT_EQ(ModifiedTags(bag.get()), Tags{});
}

TEST(PropertyBagMarks, MarkModifiedNeedsAPresentTag) {
  auto bag = NewBag();
  EXPECT_EQ(bag->MarkModified(kA), QX_E_NOT_FOUND);
  ASSERT_EQ(bag->SetDouble(kA, 1.0), S_OK);
  ASSERT_EQ(bag->ClearModified(), S_OK);
  EXPECT_EQ(bag->MarkModified(kA), S_OK);
  EXPECT_EQ(bag->MarkModified(kA), S_OK);
  EXPECT_EQ(ModifiedTags(bag.get()), (Tags{kA}));
}

TEST(PropertyBagMarks, RemovalTakesTheMarksWithIt) {
  auto bag = NewBag();
  ASSERT_EQ(bag->SetInt(kA, 1), S_OK);
  ASSERT_EQ(bag->SetInt(kB, 2), S_OK);
  ASSERT_EQ(bag->RemoveProperty(kA), S_OK);
  EXPECT_EQ(ModifiedTags(bag.get()), (Tags{kB}));
  // Setting the removed tag again marks it anew.
  ASSERT_EQ(bag->SetString(kA, L"back"), S_OK);
  EXPECT_EQ(ModifiedTags(bag.get()), (Tags{kA, kB}));
  ASSERT_EQ(bag->RemoveAllProperties(), S_OK);
  EXPECT_EQ(bag->ClearModified(), S_FALSE);
}

TEST(PropertyBagMarks, ModifiedSnapshotDoesNotFollowLaterMarks) {
  auto bag = NewBag();
  ASSERT_EQ(bag->SetInt(kB, 2), S_OK);
  ComPtr<ItqSysEnumPropertyTag> marks;
  ASSERT_EQ(bag->EnumModifiedPropertyTags(marks.put()), S_OK);
  // Neither this new mark nor the clearing after it may reach the enumerator already handed out.
  ASSERT_EQ(bag->SetInt(kA, 1), S_OK);
  ASSERT_EQ(bag->ClearModified(), S_OK);
  EXPECT_EQ(bagtest::Drain(marks.get()), (Tags{kB}));
}

}  // namespace
