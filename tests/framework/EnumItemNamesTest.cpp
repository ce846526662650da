/*
 * Exercises a COM-style enumerator over a list of item names: reference counting, Next, Skip,
 * Reset and Clone. MakeList builds the enumerator and Drain reads it from its current position to
 * the end, so a test can move the position first and then compare what is left. The results follow
 * the usual COM rule that S_FALSE means fewer elements than asked for.
 */
#include "includes/hostkit/CtqSysEnumItemNamesSTL.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostapi/BStr.h"

namespace {

using hostkit::CtqSysEnumItemNamesSTL;
using hostkit::ItemNameList;

ComPtr<ItqSysEnumStringList> MakeList(std::initializer_list<const wchar_t*> names) {
  // Filled as a separate list because Create is handed the whole list by move.
  ItemNameList list;
  for (const wchar_t* n : names) list.emplace_back(n);
  return CtqSysEnumItemNamesSTL<>::Create(std::move(list));
}

// Every remaining name, one Next at a time.
std::vector<std::wstring> Drain(ItqSysEnumStringList* e) {
  std::vector<std::wstring> out;
  for (;;) {
    BSTR item = nullptr;
    ULONG fetched = 0;
    const HRESULT hr = e->Next(1, &item, &fetched);
    // The count decides when to stop, and the status must agree: a call for one name that yields
    // none has to return S_FALSE.
    if (fetched == 0) {
      EXPECT_EQ(hr, S_FALSE);
      return out;
    }
    hostapi::BStrHolder held(item);
    // Holds only if the stored length matches the characters before the terminator.
    EXPECT_EQ(held.length(), std::wcslen(item));
    out.emplace_back(item);
  }
}

// Reads the count through a balanced AddRef and Release, as Release returns what remains. The
// caller must hold a reference, or the Release would destroy the object.
ULONG CountOf(IUnknown* p) {
  p->AddRef();
  return p->Release();
}

TEST(EnumItemNames, StartsWithOneReferenceAndAnswersBothInterfaces) {
  ComPtr<ItqSysEnumStringList> e = MakeList({L"A"});
  EXPECT_EQ(CountOf(e.get()), 1u);
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(e.As(unknown), S_OK);
  EXPECT_EQ(static_cast<void*>(unknown.get()), static_cast<void*>(e.get()));
  ComPtr<ItqSysEnumStringList> again;
  ASSERT_EQ(unknown.As(again), S_OK);
  EXPECT_EQ(again.get(), e.get());
  // Dropping both queried pointers must bring the count back to 1, which shows that each query
  // added exactly one reference.
  unknown.reset();
  again.reset();
  EXPECT_EQ(CountOf(e.get()), 1u);
}

TEST(EnumItemNames, NextCopiesUpToTheEnd) {
  ComPtr<ItqSysEnumStringList> e = MakeList({L"A", L"\u00C4b"});
  BSTR items[3] = {};
  // Starts at a wrong value so that a call that forgets to write the count is caught.
  ULONG fetched = 99;
  // Asks for three of two names: both are delivered, fetched becomes 2 and the status is S_FALSE.
  EXPECT_EQ(e->Next(3, items, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  hostapi::BStrHolder first(items[0]), second(items[1]);
  EXPECT_STREQ(first.get(), L"A");
  EXPECT_STREQ(second.get(), L"\u00C4b");
  EXPECT_EQ(second.length(), 2u);

  BSTR more = nullptr;
  EXPECT_EQ(e->Next(1, &more, nullptr), S_FALSE);
  EXPECT_EQ(more, nullptr);
}

TEST(EnumItemNames, PointerRules) {
  ComPtr<ItqSysEnumStringList> e = MakeList({L"A", L"B"});
  BSTR items[2] = {};
  // The count pointer may be null only when one name is requested; with two, the caller couldn't
  // tell how many arrived.
  EXPECT_EQ(e->Next(2, items, nullptr), E_POINTER);
  EXPECT_EQ(e->Next(1, nullptr, nullptr), E_POINTER);
  EXPECT_EQ(e->Next(1, items, nullptr), S_OK);
  hostapi::BStrHolder held(items[0]);
  // Still "A", so the two refused calls did not move the position.
  EXPECT_STREQ(held.get(), L"A");
  EXPECT_EQ(e->Clone(nullptr), E_POINTER);
}

TEST(EnumItemNames, SkipAndReset) {
  struct Case {
    const char* name;
    ULONG before;  // names already skipped
    ULONG count;
    HRESULT result;
    const wchar_t* next;  // null: at the end
  };
  // For "past the end", one skipped name leaves B and C; skipping 5 of those 2 gives S_FALSE and
  // stops at the end. "Exactly the rest" skips the same 2 and is still S_OK.
  static constexpr Case kCases[] = {
      {"zero at start", 0, 0, S_OK, L"A"},
      {"zero at end", 3, 0, S_OK, nullptr},
      {"one", 0, 1, S_OK, L"B"},
      {"exactly the rest", 1, 2, S_OK, nullptr},
      {"past the end", 1, 5, S_FALSE, nullptr},
      {"already at end", 3, 1, S_FALSE, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ComPtr<ItqSysEnumStringList> e = MakeList({L"A", L"B", L"C"});
    if (c.before != 0) {
      ASSERT_EQ(e->Skip(c.before), S_OK);
    }
    EXPECT_EQ(e->Skip(c.count), c.result);
    const std::vector<std::wstring> rest = Drain(e.get());
    if (c.next == nullptr) {
      EXPECT_TRUE(rest.empty());
    } else {
      ASSERT_FALSE(rest.empty());
      EXPECT_EQ(rest.front(), c.next);
    }
    // Drain has left the position at the end, so Reset is tried from there in each case.
    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(Drain(e.get()), (std::vector<std::wstring>{L"A", L"B", L"C"}));
  }
}

TEST(EnumItemNames, EmptyListEnumeratesNothing) {
  ComPtr<ItqSysEnumStringList> e = CtqSysEnumItemNamesSTL<>::Create({});
  EXPECT_TRUE(Drain(e.get()).empty());
  // Skipping one name in an empty list already falls short.
  EXPECT_EQ(e->Skip(1), S_FALSE);
  EXPECT_EQ(e->Reset(), S_OK);
}

TEST(EnumItemNames, CloneKeepsPositionAndOutlivesItsSource) {
  ComPtr<ItqSysEnumStringList> source = MakeList({L"A", L"B", L"C"});
  ASSERT_EQ(source->Skip(1), S_OK);
  ComPtr<ItqSysEnumStringList> clone;
  ASSERT_EQ(source->Clone(clone.put()), S_OK);
  EXPECT_NE(clone.get(), source.get());
  EXPECT_EQ(CountOf(clone.get()), 1u);
  // The clone holds no reference to its source, so the source can go first.
  EXPECT_EQ(CountOf(source.get()), 1u);

  ComPtr<ItqSysEnumStringList> second;
  ASSERT_EQ(clone->Clone(second.put()), S_OK);
  // Releases the source before the clone is read, so the clone's names must not depend on it.
  source.reset();
  EXPECT_EQ(Drain(clone.get()), (std::vector<std::wstring>{L"B", L"C"}));
  clone.reset();
  // Positions are independent: the second clone still starts where it was made.
  EXPECT_EQ(Drain(second.get()), (std::vector<std::wstring>{L"B", L"C"}));
  EXPECT_EQ(second->Reset(), S_OK);
  // Reset reaches back to A although the clone was made at B: a clone carries the full list, not
  // just the remainder.
  EXPECT_EQ(Drain(second.get()), (std::vector<std::wstring>{L"A", L"B", L"C"}));
}

}  // namespace
