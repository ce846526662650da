// The tag enumerator: ordering, Next/Skip/Reset rules, snapshots and clone lifetimes.
#include <gtest/gtest.h>

#include "propertybag/CtqSysEnumPropertyTagsSTL.h"
#include "tests/propertybag/BagTestSupport.h"

namespace {

using bagtest::Drain;
using bagtest::NewBag;
using Tags = std::vector<ULONG>;

// Each tag gets the value 0, since only the tags matter to these tests. The checks are EXPECT
// because a fatal gtest assertion needs a function that returns void. An empty list would fail the
// second check, as an empty bag answers S_FALSE and hands out no enumerator.
ComPtr<ItqSysEnumPropertyTag> EnumOf(std::initializer_list<ULONG> tags) {
  auto bag = NewBag();
  for (ULONG tag : tags) EXPECT_EQ(bag->SetInt(tag, 0), S_OK);
  ComPtr<ItqSysEnumPropertyTag> e;
  EXPECT_EQ(bag->EnumPropertyTags(e.put()), S_OK);
  return e;  // outlives its bag: the snapshot is its own
}

TEST(PropertyTagEnumerator, EmptyBagGivesNoEnumerator) {
  auto bag = NewBag();
  // Starts as a non-null address that is not dereferenced, so the null afterwards shows that the
  // call itself cleared the out pointer.
  ItqSysEnumPropertyTag* e = reinterpret_cast<ItqSysEnumPropertyTag*>(&bag);
  EXPECT_EQ(bag->EnumPropertyTags(&e), S_FALSE);
  EXPECT_EQ(e, nullptr);
}

TEST(PropertyTagEnumerator, TagsComeInAscendingOrder) {
  EXPECT_EQ(Drain(EnumOf({30, 10, 20}).get()), (Tags{10, 20, 30}));
  // Read as a signed 32-bit number, 0xFFFFF000 is negative and would come first; coming last shows
  // that tags are compared unsigned.
  EXPECT_EQ(Drain(EnumOf({0xFFFFF000u, 0, 0x1000}).get()), (Tags{0, 0x1000, 0xFFFFF000u}));
}

TEST(PropertyTagEnumerator, NextFollowsTheEnumeratorRules) {
  auto e = EnumOf({10, 20});
  ULONG tags[4] = {};
  ULONG fetched = 99;
  // The two refused calls and the request for zero tags must not move the position: the request
  // for three below still finds both 10 and 20.
  EXPECT_EQ(e->Next(2, tags, nullptr), E_POINTER);
  EXPECT_EQ(e->Next(1, nullptr, &fetched), E_POINTER);
  EXPECT_EQ(e->Next(0, tags, &fetched), S_OK);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(e->Next(3, tags, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(tags[0], 10u);
  EXPECT_EQ(tags[1], 20u);
  // Set to 99 again so that the 0 must have been written by the call at the end.
  fetched = 99;
  EXPECT_EQ(e->Next(1, tags, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  ASSERT_EQ(e->Reset(), S_OK);
  EXPECT_EQ(e->Next(1, tags, nullptr), S_OK) << "fetched may be left out for one tag";
  EXPECT_EQ(tags[0], 10u);
}

TEST(PropertyTagEnumerator, SkipStopsAtTheEnd) {
  constexpr struct {
    const char* name;
    ULONG before;  // tags fetched first
    ULONG count;
    HRESULT result;
    // The value 0 can mark the end because the enumerator under test holds only 10, 20 and 30.
    ULONG nextTag;  // 0: at the end afterwards
  } kCases[] = {
      {"zero", 0, 0, S_OK, 10},
      {"one", 0, 1, S_OK, 20},
      {"exactly to the end", 1, 2, S_OK, 0},
      {"past the end", 1, 3, S_FALSE, 0},
      {"already at the end", 3, 1, S_FALSE, 0},
      {"zero at the end", 3, 0, S_OK, 0},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    auto e = EnumOf({10, 20, 30});
    ULONG tags[3];
    ULONG fetched = 0;
    // Fetching `before` tags sets the start position. In "past the end" one fetched tag leaves
    // two, so skipping three answers S_FALSE and still moves to the end instead of staying at 20.
    e->Next(row.before, tags, &fetched);
    EXPECT_EQ(e->Skip(row.count), row.result);
    ULONG next = 0;
    fetched = 0;
    e->Next(1, &next, &fetched);
    EXPECT_EQ(fetched == 0 ? 0 : next, row.nextTag);
  }
}

TEST(PropertyTagEnumerator, SnapshotDoesNotFollowTheBag) {
  auto bag = NewBag();
  ASSERT_EQ(bag->SetInt(10, 0), S_OK);
  ASSERT_EQ(bag->SetInt(20, 0), S_OK);
  ComPtr<ItqSysEnumPropertyTag> e;
  ASSERT_EQ(bag->EnumPropertyTags(e.put()), S_OK);
  // A live view would now give 15 and 20.
  ASSERT_EQ(bag->RemoveProperty(10), S_OK);
  ASSERT_EQ(bag->SetInt(15, 0), S_OK);
  EXPECT_EQ(Drain(e.get()), (Tags{10, 20}));
}

TEST(PropertyTagEnumerator, CloneKeepsPositionAndMovesOnItsOwn) {
  auto e = EnumOf({10, 20, 30});
  ULONG tag = 0;
  ASSERT_EQ(e->Next(1, &tag, nullptr), S_OK);
  ComPtr<ItqSysEnumPropertyTag> clone;
  ASSERT_EQ(e->Clone(clone.put()), S_OK);
  // The original is drained first; the clone still gives 20 and 30, so the two share no position.
  EXPECT_EQ(Drain(e.get()), (Tags{20, 30}));
  EXPECT_EQ(Drain(clone.get()), (Tags{20, 30}));
  // Reset goes back to the first tag of the whole set, not to the place where the clone was made.
  ASSERT_EQ(clone->Reset(), S_OK);
  EXPECT_EQ(Drain(clone.get()), (Tags{10, 20, 30}));
  EXPECT_EQ(e->Clone(nullptr), E_POINTER);
}

TEST(PropertyTagEnumerator, CloneOutlivesTheEnumeratorItCameFrom) {
  auto e = EnumOf({10, 20});
  ComPtr<ItqSysEnumPropertyTag> clone;
  ASSERT_EQ(e->Clone(clone.put()), S_OK);
  ComPtr<ItqSysEnumPropertyTag> grandchild;
  ASSERT_EQ(clone->Clone(grandchild.put()), S_OK);
  // The enumerators go in the order they were made, so each clone must keep the tags alive without
  // its source.
  e.reset();
  EXPECT_EQ(Drain(clone.get()), (Tags{10, 20}));
  clone.reset();
  EXPECT_EQ(Drain(grandchild.get()), (Tags{10, 20}));
}

TEST(PropertyTagEnumerator, AnswersOnlyItsOwnInterface) {
  auto e = EnumOf({10});
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(e->QueryInterface(IID_IUnknown, unknown.put_void()), S_OK);
  EXPECT_EQ(static_cast<void*>(unknown.get()), static_cast<void*>(e.get()));
  ComPtr<IUnknown> same;
  EXPECT_EQ(e->QueryInterface(IID_ItqSysEnumPropertyTag, same.put_void()), S_OK);
  // Points at itself to be non-null, so the refusal must be what clears it.
  void* refused = &refused;
  EXPECT_EQ(e->QueryInterface(IID_ItqSysPropertyBag, &refused), E_NOINTERFACE);
  EXPECT_EQ(refused, nullptr);
}

TEST(PropertyTagEnumerator, WithoutACollectionNextAndResetFail) {
  CQXComObject<CtqSysEnumPropertyTags>* raw = nullptr;
  ASSERT_EQ(CQXComObject<CtqSysEnumPropertyTags>::CreateInstance(&raw), S_OK);
  // This is the reference that the ComPtr adopts and later releases. Created directly instead of
  // through a bag, the object has no tags to enumerate.
  raw->AddRef();
  auto e = ComPtr<ItqSysEnumPropertyTag>::Adopt(raw);
  ULONG tag = 0;
  ULONG fetched = 0;
  EXPECT_EQ(e->Next(1, &tag, &fetched), E_FAIL);
  EXPECT_EQ(e->Reset(), E_FAIL);
}

}  // namespace
