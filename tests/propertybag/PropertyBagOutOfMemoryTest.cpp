// Memory running out at every allocation an operation makes, one at a time: the
// result is E_OUTOFMEMORY and the bag is left as it was.
#include <gtest/gtest.h>

#include <functional>

#include "tests/propertybag/BagTestSupport.h"
#include "tests/support/allocator/FailingAllocator.h"

namespace {

using bagtest::AllTags;
using bagtest::ModifiedTags;
using bagtest::NewBag;
using qxtest::AllocationBudget;
using Tags = std::vector<ULONG>;

// Reruns a bag operation with a growing allocation budget, so that each allocation it makes is
// refused once, and then lets it complete. FailEachAllocation drives the runs, and the tests pass
// it the operation and a check of the bag after a refusal. The same bag is used from one refused
// run to the next, so a run that left something behind would show up in the following checks. This
// constant bounds the loop for an operation that never gets by.
constexpr int kMaxAllocations = 64;

// Runs `call` with 0, 1, 2, ... allocations granted until one run needs no more;
// `check` sees each refused run's result. Returns how many runs were refused.
int FailEachAllocation(const std::function<HRESULT()>& call, const std::function<void(HRESULT)>& check) {
  for (int granted = 0; granted < kMaxAllocations; ++granted) {
    // A start value that matches neither expected result, so an unassigned `hr` cannot pass.
    HRESULT hr = E_UNEXPECTED;
    bool refused = false;
    {
      // The budget covers the call alone: it ends with this block, before `check` and the test
      // macros allocate for themselves.
      AllocationBudget budget(granted);
      hr = call();
      refused = budget.Exhausted();
    }
    // A run that never hit the limit had all it needed. An operation making three allocations is
    // refused with 0, 1 and 2 granted, completes with 3, and so returns 3.
    if (!refused) {
      EXPECT_EQ(hr, S_OK);
      return granted;
    }
    SCOPED_TRACE(granted);
    check(hr);
  }
  ADD_FAILURE() << "never completed";
  return kMaxAllocations;
}

// Holds a marked int at 0x1000 and an unmarked string at 0x3000. With both kinds present, a check
// can notice a mark that was lost as well as one wrongly added, and 0x2000 stays free for a new
// entry between them.
ComPtr<ItqSysPropertyBag4> BagWithTwoTags() {
  auto bag = NewBag();
  EXPECT_EQ(bag->SetInt(0x1000, 1), S_OK);
  EXPECT_EQ(bag->SetString(0x3000, L"kept"), S_OK);
  EXPECT_EQ(bag->UnmarkModified(0x3000, nullptr), S_OK);
  return bag;
}

TEST(PropertyBagOutOfMemory, NewEntryIsAllOrNothing) {
  constexpr struct {
    const char* name;
    HRESULT (*set)(ItqSysPropertyBag4*);
  } kSetters[] = {
      {"int", [](ItqSysPropertyBag4* b) { return b->SetInt(0x2000, 2); }},
      {"string", [](ItqSysPropertyBag4* b) { return b->SetString(0x2000, L"new"); }},
      {"guid", [](ItqSysPropertyBag4* b) { return b->SetGuid(0x2000, bagtest::kGuid); }},
  };
  for (const auto& row : kSetters) {
    SCOPED_TRACE(row.name);
    // Each setter needs a fresh bag, because its final run succeeds and leaves 0x2000 behind.
    auto bag = BagWithTwoTags();
    const int refused = FailEachAllocation([&] { return row.set(bag.get()); },
                                           [&](HRESULT hr) {
                                             EXPECT_EQ(hr, E_OUTOFMEMORY);
                                             EXPECT_EQ(AllTags(bag.get()), (Tags{0x1000, 0x3000}));
                                             EXPECT_EQ(ModifiedTags(bag.get()), (Tags{0x1000}));
                                           });
    EXPECT_GE(refused, 2) << "value, map node and mark each allocate";
    EXPECT_EQ(AllTags(bag.get()), (Tags{0x1000, 0x2000, 0x3000}));
    EXPECT_EQ(ModifiedTags(bag.get()), (Tags{0x1000, 0x2000}));
  }
}

// The string at 0x3000 starts unmarked, so a refused overwrite must leave both the old text and
// the missing mark; only the completed run may replace the text.
TEST(PropertyBagOutOfMemory, OverwriteKeepsTheOldValueOnFailure) {
  auto bag = BagWithTwoTags();
  FailEachAllocation([&] { return bag->SetString(0x3000, L"replaced"); },
                     [&](HRESULT hr) {
                       EXPECT_EQ(hr, E_OUTOFMEMORY);
                       EXPECT_EQ(bagtest::StringOf(bag.get(), 0x3000), L"kept");
                       EXPECT_EQ(ModifiedTags(bag.get()), (Tags{0x1000}));
                     });
  EXPECT_EQ(bagtest::StringOf(bag.get(), 0x3000), L"replaced");
}

// A clone shares its source's values until it is written: that write copies them
// first, and running out of memory there leaves both bags as they were.
TEST(PropertyBagOutOfMemory, FirstWriteToASharingCloneIsAllOrNothing) {
  auto source = BagWithTwoTags();
  ComPtr<ItqSysPropertyBag> clone;
  ASSERT_EQ(source->Clone(clone.put()), S_OK);
  // Every refused run retries on the same clone, which must still read 1 from the shared values.
  const int refused = FailEachAllocation([&] { return clone->SetInt(0x1000, 5); },
                                         [&](HRESULT hr) {
                                           EXPECT_EQ(hr, E_OUTOFMEMORY);
                                           std::int32_t v = 0;
                                           EXPECT_EQ(clone->GetInt(0x1000, &v), S_OK);
                                           EXPECT_EQ(v, 1);
                                         });
  EXPECT_GE(refused, 1) << "the values are copied before the write";
  std::int32_t v = 0;
  EXPECT_EQ(clone->GetInt(0x1000, &v), S_OK);
  EXPECT_EQ(v, 5);
  // `v` holds 5 from the clone at this point, so reading 1 shows that the write did not reach the
  // source.
  EXPECT_EQ(source->GetInt(0x1000, &v), S_OK);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(bagtest::StringOf(clone.get(), 0x3000), L"kept");
}

TEST(PropertyBagOutOfMemory, EnumeratorsAndClonesFailCleanly) {
  auto bag = BagWithTwoTags();
  // The casts to IUnknown** give the three calls one signature, so that one loop can run them all.
  constexpr struct {
    const char* name;
    HRESULT (*call)(ItqSysPropertyBag4*, IUnknown**);
  } kCalls[] = {
      {"EnumPropertyTags",
       [](ItqSysPropertyBag4* b, IUnknown** out) {
         return b->EnumPropertyTags(reinterpret_cast<ItqSysEnumPropertyTag**>(out));
       }},
      {"EnumModifiedPropertyTags",
       [](ItqSysPropertyBag4* b, IUnknown** out) {
         return b->EnumModifiedPropertyTags(reinterpret_cast<ItqSysEnumPropertyTag**>(out));
       }},
      {"Clone",
       [](ItqSysPropertyBag4* b, IUnknown** out) { return b->Clone(reinterpret_cast<ItqSysPropertyBag**>(out)); }},
  };
  for (const auto& row : kCalls) {
    SCOPED_TRACE(row.name);
    ComPtr<IUnknown> result;
    // A refused call must leave the output null; only the completed run hands out an object, which
    // `result` then owns.
    const int refused = FailEachAllocation([&] { return row.call(bag.get(), result.put()); },
                                           [&](HRESULT hr) {
                                             EXPECT_EQ(hr, E_OUTOFMEMORY);
                                             EXPECT_EQ(result.get(), nullptr);
                                           });
    EXPECT_GE(refused, 1);
    EXPECT_NE(result.get(), nullptr);
  }
  // One bag served all three calls, refused runs included, and neither its tags nor its marks may
  // have changed.
  EXPECT_EQ(AllTags(bag.get()), (Tags{0x1000, 0x3000}));
  EXPECT_EQ(ModifiedTags(bag.get()), (Tags{0x1000}));
}

TEST(PropertyBagOutOfMemory, CopyFromReportsExhaustion) {
  auto source = BagWithTwoTags();
  CtqDynamicPropertyBagObject* raw = nullptr;
  ASSERT_EQ(CtqDynamicPropertyBagObject::CreateInstance(&raw), S_OK);
  // This supplies the reference that Adopt takes over for `dest`.
  raw->AddRef();
  auto dest = ComPtr<CtqDynamicPropertyBagObject>::Adopt(raw);
  // After a refusal only the result is checked; the contents are compared once a run has
  // completed.
  FailEachAllocation([&] { return CtqDynamicPropertyBag::CopyFrom(dest.get(), source.get()); },
                     [&](HRESULT hr) { EXPECT_EQ(hr, E_OUTOFMEMORY); });
  EXPECT_EQ(AllTags(dest.get()), (Tags{0x1000, 0x3000}));
  // 0x3000 arrives unmarked as in the source: CopyFrom carries the marks over, while a clone
  // starts without them.
  EXPECT_EQ(ModifiedTags(dest.get()), (Tags{0x1000}));
}

}  // namespace
