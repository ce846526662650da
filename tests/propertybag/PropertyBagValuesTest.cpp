// Typed values through the host's interface pointer: round trips, type locking,
// outputs on failure, removal and null outputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "propertybag/HostStringLength.h"
#include "qx/util/Exception.h"
#include "tests/propertybag/BagTestSupport.h"

namespace {

using bagtest::NewBag;
using Bag = ItqSysPropertyBag4;

// Exercises a bag's typed setters and getters through its interface pointer and checks result
// codes, values, outputs and marks. The kTypes table describes each type by its code and three
// small functions; the round-trip, type-locking and missing-tag tests loop over it, the locking
// test in pairs. The remaining tests take up single rules, such as which outputs a failed getter
// writes, who owns a string, and which calls refuse null. The last test leaves the bag and checks
// the length limit for host strings.
constexpr ULONG kTag = 0x1000;
constexpr tqSysAttrTimestampUTC kStamp{0x8000000000000000ull, 3700000000};

// One row per type code: a setter with a fixed value, a getter that checks that value
// (S_OK only when it reads back), and a getter that only reports the result.
struct TypedCase {
  const char* name;
  ULONG code;
  // Plain function pointers, which lambdas without captures convert to, so the table can be
  // constexpr.
  HRESULT (*set)(Bag*, ULONG);
  HRESULT (*readBack)(Bag*, ULONG);
  HRESULT (*get)(Bag*, ULONG);
};

// A failure code passes through unchanged, so a test sees the getter's own error; a successful
// read of the wrong value becomes E_UNEXPECTED, which no caller takes for S_OK.
HRESULT Expect(HRESULT hr, bool same) { return FAILED(hr) ? hr : (same ? S_OK : E_UNEXPECTED); }

constexpr TypedCase kTypes[] = {
    {"bool", kPropTypeBool, [](Bag* b, ULONG t) { return b->SetBool(t, 7); },
     [](Bag* b, ULONG t) {
       std::int32_t v = 5;
       // The getter runs in its own statement because function arguments have no fixed
       // left-to-right order: inside the call to Expect, `v` could be compared before it was
       // written.
       HRESULT hr = b->GetBool(t, &v);
       return Expect(hr, v == 1);
     },
     [](Bag* b, ULONG t) {
       std::int32_t v;
       return b->GetBool(t, &v);
     }},
    {"int", kPropTypeInt, [](Bag* b, ULONG t) { return b->SetInt(t, -5); },
     [](Bag* b, ULONG t) {
       std::int32_t v = 0;
       HRESULT hr = b->GetInt(t, &v);
       return Expect(hr, v == -5);
     },
     [](Bag* b, ULONG t) {
       std::int32_t v;
       return b->GetInt(t, &v);
     }},
    {"uint", kPropTypeUInt, [](Bag* b, ULONG t) { return b->SetUInt(t, 0xFFFFFFF0u); },
     [](Bag* b, ULONG t) {
       ULONG v = 0;
       HRESULT hr = b->GetUInt(t, &v);
       return Expect(hr, v == 0xFFFFFFF0u);
     },
     [](Bag* b, ULONG t) {
       ULONG v;
       return b->GetUInt(t, &v);
     }},
    {"double", kPropTypeDouble, [](Bag* b, ULONG t) { return b->SetDouble(t, 42.25); },
     [](Bag* b, ULONG t) {
       double v = 0;
       HRESULT hr = b->GetDouble(t, &v);
       return Expect(hr, v == 42.25);
     },
     [](Bag* b, ULONG t) {
       double v;
       return b->GetDouble(t, &v);
     }},
    {"guid", kPropTypeGuid, [](Bag* b, ULONG t) { return b->SetGuid(t, bagtest::kGuid); },
     [](Bag* b, ULONG t) {
       GUID v{};
       HRESULT hr = b->GetGuid(t, &v);
       return Expect(hr, v == bagtest::kGuid);
     },
     [](Bag* b, ULONG t) {
       GUID v;
       return b->GetGuid(t, &v);
     }},
    {"string", kPropTypeString, [](Bag* b, ULONG t) { return b->SetString(t, L"Qxonic"); },
     [](Bag* b, ULONG t) {
       wchar_t* v = nullptr;
       HRESULT hr = b->GetString(t, &v);
       // GetString hands out a string the caller owns, and TakeString takes it over while turning
       // it into a comparable value.
       return Expect(hr, bagtest::TakeString(v) == L"Qxonic");
     },
     [](Bag* b, ULONG t) {
       wchar_t* v = nullptr;
       HRESULT hr = b->GetString(t, &v);
       bagtest::TakeString(v);
       return hr;
     }},
    {"timestamp", kPropTypeTimestamp, [](Bag* b, ULONG t) { return b->SetTimestamp(t, &kStamp); },
     [](Bag* b, ULONG t) {
       tqSysAttrTimestampUTC v{};
       HRESULT hr = b->GetTimestamp(t, &v);
       // Compares the raw bytes, so both the fraction and the seconds have to match.
       return Expect(hr, std::memcmp(&v, &kStamp, sizeof v) == 0);
     },
     [](Bag* b, ULONG t) {
       tqSysAttrTimestampUTC v;
       return b->GetTimestamp(t, &v);
     }},
};

TEST(PropertyBagValues, EachTypeRoundTripsWithItsTypeCode) {
  for (const auto& row : kTypes) {
    SCOPED_TRACE(row.name);
    auto bag = NewBag();
    ASSERT_EQ(row.set(bag.get(), kTag), S_OK);
    ULONG type = 0;
    EXPECT_EQ(bag->GetPropertyType(kTag, &type), S_OK);
    EXPECT_EQ(type, row.code);
    EXPECT_EQ(row.readBack(bag.get(), kTag), S_OK);
    EXPECT_EQ(bag->Exists(kTag), S_OK);
    // The neighbouring tag was never set, and Exists reports that as S_FALSE, which is a success
    // code, so callers must compare against S_OK rather than test for failure.
    EXPECT_EQ(bag->Exists(kTag + 1), S_FALSE);
  }
}

// Runs through all ordered pairs of different types, 7 times 6 or 42, each on a new bag. The first
// type must hold against the other's setter and getter until the tag is removed.
TEST(PropertyBagValues, TagKeepsItsTypeUntilRemoved) {
  for (const auto& held : kTypes) {
    for (const auto& other : kTypes) {
      if (held.code == other.code) continue;
      SCOPED_TRACE(std::string(held.name) + " then " + other.name);
      auto bag = NewBag();
      ASSERT_EQ(held.set(bag.get(), kTag), S_OK);
      // Clears the mark of the first set, so that S_FALSE further down can only mean that the
      // refused setter added none.
      ASSERT_EQ(bag->ClearModified(), S_OK);

      EXPECT_EQ(other.set(bag.get(), kTag), QX_E_WRONG_TYPE);
      EXPECT_EQ(other.get(bag.get(), kTag), QX_E_WRONG_TYPE);
      EXPECT_EQ(held.readBack(bag.get(), kTag), S_OK);
      EXPECT_EQ(bag->ClearModified(), S_FALSE) << "a refused setter must not mark";

      // Removal drops the type along with the value, which frees the tag for the other type.
      ASSERT_EQ(bag->RemoveProperty(kTag), S_OK);
      EXPECT_EQ(other.set(bag.get(), kTag), S_OK);
      EXPECT_EQ(other.readBack(bag.get(), kTag), S_OK);
    }
  }
}

TEST(PropertyBagValues, MissingTagIsNotFoundForEveryGetter) {
  auto bag = NewBag();
  // Puts a neighbouring tag in the bag, so the lookups miss in a bag that is not empty.
  ASSERT_EQ(bag->SetInt(kTag + 1, 1), S_OK);
  for (const auto& row : kTypes) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.get(bag.get(), kTag), QX_E_NOT_FOUND);
  }
  ULONG type = 99;
  EXPECT_EQ(bag->GetPropertyType(kTag, &type), QX_E_NOT_FOUND);
  // On failure GetPropertyType leaves the output alone.
  EXPECT_EQ(type, 99u);
}

TEST(PropertyBagValues, FailedGettersWriteOnlyWhatTheHostExpects) {
  auto bag = NewBag();
  ASSERT_EQ(bag->SetDouble(kTag, 1.5), S_OK);  // wrong type for every getter below but GetDouble
  for (const ULONG tag : {kTag, kTag + 1}) {   // wrong type, then missing
    SCOPED_TRACE(tag);
    std::int32_t flag = 7;
    // Only the sign is tested, since the two tags fail with different codes: wrong type for kTag,
    // not found for kTag + 1.
    EXPECT_LT(bag->GetBool(tag, &flag), 0);
    EXPECT_EQ(flag, 0) << "GetBool writes 0 on failure";
    // Gives `text` a valid non-null start value, so a null afterwards must come from GetString.
    wchar_t marker[] = L"x";
    wchar_t* text = marker;
    EXPECT_LT(bag->GetString(tag, &text), 0);
    EXPECT_EQ(text, nullptr) << "GetString writes null on failure";
    // These four getters leave their outputs alone on failure, in contrast to GetBool and
    // GetString above, so each starts with a value that would show a write.
    std::int32_t i = 77;
    ULONG u = 78;
    GUID g = bagtest::kGuid;
    tqSysAttrTimestampUTC t = kStamp;
    EXPECT_LT(bag->GetInt(tag, &i), 0);
    EXPECT_LT(bag->GetUInt(tag, &u), 0);
    EXPECT_LT(bag->GetGuid(tag, &g), 0);
    EXPECT_LT(bag->GetTimestamp(tag, &t), 0);
    EXPECT_EQ(i, 77);
    EXPECT_EQ(u, 78u);
    EXPECT_EQ(g, bagtest::kGuid);
    EXPECT_EQ(t.seconds, kStamp.seconds);
  }
  double d = 2.5;
  // GetDouble can be tried only on the missing tag here, because kTag really holds a double.
  EXPECT_EQ(bag->GetDouble(kTag + 1, &d), QX_E_NOT_FOUND);
  EXPECT_EQ(d, 2.5);
}

// Any non-zero input, negative ones included, reads back as 1. Starting the output at 42 shows
// that GetBool writes it for 0 as well.
TEST(PropertyBagValues, BoolReadsBackAsOneOrZero) {
  constexpr struct {
    std::int32_t in;
    std::int32_t out;
  } kCases[] = {{7, 1}, {1, 1}, {-1, 1}, {0, 0}};
  auto bag = NewBag();
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.in);
    ASSERT_EQ(bag->SetBool(kTag, row.in), S_OK);
    std::int32_t v = 42;
    EXPECT_EQ(bag->GetBool(kTag, &v), S_OK);
    EXPECT_EQ(v, row.out);
  }
}

TEST(PropertyBagValues, SettersOverwriteInPlace) {
  auto bag = NewBag();
  ASSERT_EQ(bag->SetString(kTag, L"first"), S_OK);
  ASSERT_EQ(bag->SetString(kTag, L"second, longer"), S_OK);
  EXPECT_EQ(bagtest::StringOf(bag.get(), kTag), L"second, longer");
  // Null is accepted over an existing text and keeps the tag present as a null string; it does not
  // remove the property.
  ASSERT_EQ(bag->SetString(kTag, nullptr), S_OK);
  EXPECT_EQ(bagtest::StringOf(bag.get(), kTag), L"<null>");
  ASSERT_EQ(bag->SetInt(kTag + 1, 1), S_OK);
  ASSERT_EQ(bag->SetInt(kTag + 1, 2), S_OK);
  std::int32_t v = 0;
  EXPECT_EQ(bag->GetInt(kTag + 1, &v), S_OK);
  EXPECT_EQ(v, 2);
  // Repeated writes leave one entry per tag.
  EXPECT_EQ(bagtest::AllTags(bag.get()), (std::vector<ULONG>{kTag, kTag + 1}));
}

TEST(PropertyBagValues, StringsAreCopiedBothWays) {
  auto bag = NewBag();
  wchar_t input[] = L"abc";
  ASSERT_EQ(bag->SetString(kTag, input), S_OK);
  input[0] = L'X';  // the bag keeps its own copy
  wchar_t* first = nullptr;
  wchar_t* second = nullptr;
  ASSERT_EQ(bag->GetString(kTag, &first), S_OK);
  ASSERT_EQ(bag->GetString(kTag, &second), S_OK);
  EXPECT_NE(first, second) << "each call hands out a new string";
  // The length is read from the returned string itself, which must therefore be a host string and
  // not just a terminated array.
  EXPECT_EQ(qx::util::BStrLength(first), 3u);
  // Changing one returned string must affect neither the other nor the bag, so `second` still
  // reads "abc".
  first[0] = L'Y';
  EXPECT_EQ(bagtest::TakeString(second), L"abc");
  // Called only to release the string; its text no longer matters.
  bagtest::TakeString(first);

  ASSERT_EQ(bag->SetString(kTag + 1, L""), S_OK);
  wchar_t* empty = nullptr;
  ASSERT_EQ(bag->GetString(kTag + 1, &empty), S_OK);
  ASSERT_NE(empty, nullptr) << "an empty string is not a null string";
  EXPECT_EQ(bagtest::TakeString(empty), L"");
}

TEST(PropertyBagValues, NullStringIsStoredAsNull) {
  auto bag = NewBag();
  ASSERT_EQ(bag->SetString(kTag, nullptr), S_OK);
  // The type is checked apart from the value: a property holding null still exists and is still a
  // string.
  ULONG type = 0;
  EXPECT_EQ(bag->GetPropertyType(kTag, &type), S_OK);
  EXPECT_EQ(type, ULONG{kPropTypeString});
  wchar_t marker[] = L"x";
  wchar_t* text = marker;
  EXPECT_EQ(bag->GetString(kTag, &text), S_OK);
  EXPECT_EQ(text, nullptr);
}

TEST(PropertyBagValues, RemovePropertyAndRemoveAll) {
  auto bag = NewBag();
  // Set out of order on purpose: the enumeration below must come back in ascending tag order.
  for (ULONG tag : {0x3000u, 0x1000u, 0x2000u}) ASSERT_EQ(bag->SetUInt(tag, tag), S_OK);
  EXPECT_EQ(bag->RemoveProperty(0x2000), S_OK);
  EXPECT_EQ(bag->RemoveProperty(0x2000), QX_E_NOT_FOUND);
  EXPECT_EQ(bag->Exists(0x2000), S_FALSE);
  EXPECT_EQ(bagtest::AllTags(bag.get()), (std::vector<ULONG>{0x1000, 0x3000}));
  EXPECT_EQ(bag->RemoveAllProperties(), S_OK);
  // Emptying an empty bag succeeds, unlike removing a single missing tag.
  EXPECT_EQ(bag->RemoveAllProperties(), S_OK);
  EXPECT_EQ(bag->Exists(0x1000), S_FALSE);
  ComPtr<ItqSysEnumPropertyTag> tags;
  // With no tags left the enumeration call answers S_FALSE, not an error.
  EXPECT_EQ(bag->EnumPropertyTags(tags.put()), S_FALSE);
  EXPECT_EQ(bag->ClearModified(), S_FALSE);
}

TEST(PropertyBagValues, SetDateTimeIsNotImplementedAndChangesNothing) {
  auto bag = NewBag();
  ASSERT_EQ(bag->SetInt(kTag, 3), S_OK);
  ASSERT_EQ(bag->ClearModified(), S_OK);
  const tqSysDateTime when{2021, 5, 6, 7, 8, 9};
  // The tag holds an int, yet the answer is E_NOTIMPL and not the wrong-type code; the null input
  // below likewise gets E_NOTIMPL rather than E_POINTER.
  EXPECT_EQ(bag->SetDateTime(kTag, &when), E_NOTIMPL);
  EXPECT_EQ(bag->SetDateTime(kTag + 1, &when), E_NOTIMPL);
  EXPECT_EQ(bag->SetDateTime(kTag + 1, nullptr), E_NOTIMPL);
  EXPECT_EQ(bag->Exists(kTag + 1), S_FALSE);
  std::int32_t v = 0;
  EXPECT_EQ(bag->GetInt(kTag, &v), S_OK);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(bag->ClearModified(), S_FALSE);
}

TEST(PropertyBagValues, NullOutputsAreRefused) {
  constexpr struct {
    const char* name;
    HRESULT (*call)(Bag*);
  } kCalls[] = {
      {"GetPropertyType", [](Bag* b) { return b->GetPropertyType(kTag, nullptr); }},
      {"GetBool", [](Bag* b) { return b->GetBool(kTag, nullptr); }},
      {"GetInt", [](Bag* b) { return b->GetInt(kTag, nullptr); }},
      {"GetUInt", [](Bag* b) { return b->GetUInt(kTag, nullptr); }},
      {"GetDouble", [](Bag* b) { return b->GetDouble(kTag, nullptr); }},
      {"GetGuid", [](Bag* b) { return b->GetGuid(kTag, nullptr); }},
      {"GetString", [](Bag* b) { return b->GetString(kTag, nullptr); }},
      {"GetDateTime", [](Bag* b) { return b->GetDateTime(kTag, nullptr); }},
      {"GetTimestamp", [](Bag* b) { return b->GetTimestamp(kTag, nullptr); }},
      {"SetTimestamp", [](Bag* b) { return b->SetTimestamp(kTag + 1, nullptr); }},
      {"Clone", [](Bag* b) { return b->Clone(nullptr); }},
      {"EnumPropertyTags", [](Bag* b) { return b->EnumPropertyTags(nullptr); }},
      {"EnumModifiedPropertyTags", [](Bag* b) { return b->EnumModifiedPropertyTags(nullptr); }},
  };
  auto bag = NewBag();
  // kTag holds an int, so for the other typed getters E_POINTER also shows that the null output is
  // reported ahead of the type mismatch.
  ASSERT_EQ(bag->SetInt(kTag, 1), S_OK);
  for (const auto& row : kCalls) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.call(bag.get()), E_POINTER);
  }
  // SetTimestamp was refused for its null input and must not have created the tag.
  EXPECT_EQ(bag->Exists(kTag + 1), S_FALSE);
}

// COM requires one IUnknown pointer per object; this test asks for more, namely that the bag
// interfaces share that same address.
TEST(PropertyBagValues, AnswersTheFourBagInterfacesWithOnePointer) {
  auto bag = NewBag();
  constexpr const IID* kIids[] = {&IID_IUnknown, &IID_ItqSysPropertyBag, &IID_ItqSysPropertyBag2,
                                  &IID_ItqSysPropertyBag3, &IID_ItqSysPropertyBag4};
  for (const IID* iid : kIids) {
    ComPtr<IUnknown> answered;
    ASSERT_EQ(bag->QueryInterface(*iid, answered.put_void()), S_OK);
    EXPECT_EQ(static_cast<void*>(answered.get()), static_cast<void*>(bag.get()));
  }
  // Starts non-null, so the null check proves that a refused QueryInterface cleared the output.
  void* refused = &refused;
  EXPECT_EQ(bag->QueryInterface(IID_ItqSysEnumPropertyTag, &refused), E_NOINTERFACE);
  EXPECT_EQ(refused, nullptr);
}

TEST(HostStringLength, RefusesWhatAHostStringCannotHold) {
  constexpr struct {
    // 64 bits wide, so that lengths beyond 32 bits can be tried: cut to 32 bits, 0x100000000 would
    // become 0 and wrongly fit. The limit lies between 0x3FFFFFFD, the last accepted length, and
    // 0x3FFFFFFE.
    std::uint64_t length;
    bool fits;
  } kCases[] = {
      {0, true},
      {1, true},
      {0x3FFFFFFDull, true},
      {0x3FFFFFFEull, false},
      {0xFFFFFFFFull, false},
      {0x100000000ull, false},
      {0xFFFFFFFFFFFFFFFFull, false},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.length);
    EXPECT_EQ(FitsHostString(row.length), row.fits);
  }
  // The first refused length is also the first the allocator refuses (it fails before allocating).
  EXPECT_THROW(qx::util::FreeBStr(qx::util::AllocBStrLen(nullptr, 0x3FFFFFFEu)), qx::util::exception::OutOfRange);
}

}  // namespace
