// Clone copies our own bags directly; it must give what the generic copy through the
// interface gives: the same tags, types and values, and no marks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/propertybag/BagTestSupport.h"

namespace {

using bagtest::AllTags;
using bagtest::NewBag;
using bagtest::StringOf;

// Every property as "tag type value", read through the interface.
std::vector<std::string> Dump(ItqSysPropertyBag4* bag) {
  // Rows keep the order of enumeration, so comparing two dumps also compares the order of their
  // tags.
  std::vector<std::string> rows;
  for (const ULONG tag : AllTags(bag)) {
    ULONG type = 0;
    EXPECT_EQ(bag->GetPropertyType(tag, &type), S_OK);
    std::ostringstream row;
    // The hex setting stays on for the whole row, so the integers written below come out in hex as
    // well: an int of -1 reads ffffffff.
    row << std::hex << tag << ' ' << type << ' ';
    switch (type) {
      case kPropTypeBool: {
        std::int32_t v = -1;
        EXPECT_EQ(bag->GetBool(tag, &v), S_OK);
        row << v;
        break;
      }
      case kPropTypeInt: {
        std::int32_t v = 0;
        EXPECT_EQ(bag->GetInt(tag, &v), S_OK);
        row << v;
        break;
      }
      case kPropTypeUInt: {
        ULONG v = 0;
        EXPECT_EQ(bag->GetUInt(tag, &v), S_OK);
        row << v;
        break;
      }
      case kPropTypeDouble: {
        double v = 0;
        EXPECT_EQ(bag->GetDouble(tag, &v), S_OK);
        // The bits are compared rather than printed digits, which could round two different values
        // to the same text. This also tells -0.0 from 0.0.
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        row << bits;
        break;
      }
      case kPropTypeGuid: {
        GUID v{};
        EXPECT_EQ(bag->GetGuid(tag, &v), S_OK);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&v);
        // Widened to unsigned because a stream would print an unsigned char as a character. The
        // dot keeps 1 then 23 apart from 12 then 3.
        for (std::size_t i = 0; i < sizeof v; ++i) row << unsigned{bytes[i]} << '.';
        break;
      }
      case kPropTypeString: {
        // StringOf turns null into the text "<null>", so a null string gives a different row from
        // an empty one, which adds nothing after the type.
        for (const wchar_t c : StringOf(bag, tag)) row << static_cast<std::uint32_t>(c) << '.';
        break;
      }
      case kPropTypeTimestamp: {
        tqSysAttrTimestampUTC v{};
        EXPECT_EQ(bag->GetTimestamp(tag, &v), S_OK);
        row << v.fraction << ':' << v.seconds;
        break;
      }
      default:
        ADD_FAILURE() << "type " << type;
    }
    rows.push_back(row.str());
  }
  return rows;
}

// A bag of `count` properties of every type at scattered tags, each one marked.
ComPtr<ItqSysPropertyBag4> RandomBag(std::uint32_t seed, int count) {
  // The fixed seed makes a failing bag repeatable from one run to the next.
  std::mt19937 random(seed);
  auto bag = NewBag();
  for (int i = 0; i < count; ++i) {
    // Tags come from the whole 32-bit range. Were a tag drawn twice with two types, the second
    // setter would be refused and its check would fail, so a new seed or a larger count has to
    // avoid that.
    const ULONG tag = random();
    switch (random() % 8) {
      case 0:
        EXPECT_EQ(bag->SetBool(tag, static_cast<std::int32_t>(random())), S_OK);
        break;
      case 1:
        EXPECT_EQ(bag->SetInt(tag, static_cast<std::int32_t>(random())), S_OK);
        break;
      case 2:
        EXPECT_EQ(bag->SetUInt(tag, random()), S_OK);
        break;
      case 3:
        // Scaling by 2 to the power -16 gives values with a fractional part: a draw of 98304
        // becomes 1.5.
        EXPECT_EQ(bag->SetDouble(tag, std::ldexp(static_cast<double>(random()), -16)), S_OK);
        break;
      case 4: {
        GUID g{};
        auto* bytes = reinterpret_cast<unsigned char*>(&g);
        for (std::size_t b = 0; b < sizeof g; ++b) bytes[b] = static_cast<unsigned char>(random());
        EXPECT_EQ(bag->SetGuid(tag, g), S_OK);
        break;
      }
      case 5: {
        std::wstring text(random() % 40, L'x');
        // The result lies between 1 and 0x10FFFF. Zero is left out because SetString receives a
        // plain pointer, and a zero in the middle would end the text early.
        for (auto& c : text) c = static_cast<wchar_t>(1 + random() % 0x10FFFF);
        EXPECT_EQ(bag->SetString(tag, text.c_str()), S_OK);
        break;
      }
      case 6:
        // Null and empty are separate cases that a copy must not merge; both are stored with the
        // string type.
        EXPECT_EQ(bag->SetString(tag, random() % 2 != 0 ? nullptr : L""), S_OK);
        break;
      default: {
        // Two draws fill all 64 bits of the fraction. The seconds come from one unsigned draw, so
        // they are never negative.
        const tqSysAttrTimestampUTC stamp{(std::uint64_t{random()} << 32) | random(),
                                          static_cast<std::int64_t>(random())};
        EXPECT_EQ(bag->SetTimestamp(tag, &stamp), S_OK);
      }
    }
  }
  return bag;
}

ComPtr<ItqSysPropertyBag4> CloneOf(ItqSysPropertyBag4* bag) {
  ComPtr<ItqSysPropertyBag> copy;
  EXPECT_EQ(bag->Clone(copy.put()), S_OK);
  ComPtr<ItqSysPropertyBag4> copy4;
  EXPECT_EQ(copy.As(copy4), S_OK);
  return copy4;
}

// What Clone gives when it goes tag by tag through the interface.
ComPtr<ItqSysPropertyBag4> GenericCopyOf(ItqSysPropertyBag4* bag) {
  CtqDynamicPropertyBagObject* raw = nullptr;
  EXPECT_EQ(CtqDynamicPropertyBagObject::CreateInstance(&raw), S_OK);
  // The new object does not yet count its creator, so this reference is the one that Adopt takes
  // over.
  raw->AddRef();
  auto dest = ComPtr<CtqDynamicPropertyBagObject>::Adopt(raw);
  EXPECT_EQ(CtqDynamicPropertyBag::CopyFrom(dest.get(), bag), S_OK);
  // CopyFrom brings the source's marks along, while a clone has none. The result is ignored
  // because having nothing to clear is fine here.
  dest->ClearModified();
  return ComPtr<ItqSysPropertyBag4>::Share(dest.get());
}

// The source is dumped again after both copies, so a copy that altered its source would show.
// ClearModified answers S_OK when it cleared marks and S_FALSE when there were none, which makes
// it the probe for marks at the end.
TEST(PropertyBagCloneFastPath, GivesWhatTheGenericCopyGives) {
  constexpr struct {
    std::uint32_t seed;
    int count;
  } kBags[] = {{1, 1}, {2, 8}, {3, 64}, {4, 500}};
  for (const auto& row : kBags) {
    SCOPED_TRACE(row.count);
    const auto source = RandomBag(row.seed, row.count);
    const auto clone = CloneOf(source.get());
    ASSERT_TRUE(clone);
    // The temporary copy lives until the end of this statement, long enough for Dump to read
    // through its raw pointer.
    const auto expected = Dump(GenericCopyOf(source.get()).get());
    EXPECT_EQ(Dump(clone.get()), expected);
    EXPECT_EQ(Dump(source.get()), expected) << "the source is unchanged";
    EXPECT_EQ(clone->ClearModified(), S_FALSE) << "a clone carries no marks";
    EXPECT_EQ(source->ClearModified(), S_OK) << "the source keeps its marks";
  }
}

TEST(PropertyBagCloneFastPath, CloneOfACloneIsTheSameAgain) {
  const auto source = RandomBag(5, 100);
  const auto first = CloneOf(source.get());
  const auto second = CloneOf(first.get());
  EXPECT_EQ(Dump(second.get()), Dump(source.get()));
}

// The source string is first replaced and then removed, so a clone that merely pointed at the
// source's text without keeping it alive would fail here.
TEST(PropertyBagCloneFastPath, CloneIsIndependentOfTheSourceStrings) {
  auto source = NewBag();
  ASSERT_EQ(source->SetString(0x1000, L"before"), S_OK);
  const auto clone = CloneOf(source.get());
  ASSERT_EQ(source->SetString(0x1000, L"after, and longer"), S_OK);
  ASSERT_EQ(source->RemoveAllProperties(), S_OK);
  EXPECT_EQ(StringOf(clone.get(), 0x1000), L"before");
}

TEST(PropertyBagCloneFastPath, ClonedValuesKeepTheirTypes) {
  auto source = NewBag();
  ASSERT_EQ(source->SetInt(0x1000, 5), S_OK);
  ASSERT_EQ(source->SetString(0x2000, L"text"), S_OK);
  const auto clone = CloneOf(source.get());
  // The refused setters must leave the value as it was; the matching SetInt below then succeeds.
  EXPECT_EQ(clone->SetUInt(0x1000, 1), QX_E_WRONG_TYPE);
  EXPECT_EQ(clone->SetInt(0x2000, 1), QX_E_WRONG_TYPE);
  EXPECT_EQ(clone->SetInt(0x1000, 6), S_OK) << "a cloned value is overwritten in place";
  std::int32_t v = 0;
  EXPECT_EQ(clone->GetInt(0x1000, &v), S_OK);
  EXPECT_EQ(v, 6);
}

TEST(PropertyBagCloneFastPath, CloneWorksWhileTheCallerHoldsTheLock) {
  const auto source = RandomBag(6, 20);
  ASSERT_EQ(source->Lock(), S_OK);
  const auto clone = CloneOf(source.get());
  EXPECT_EQ(source->Unlock(), S_OK);
  // One Lock was matched by the Unlock above. Had Clone left an extra hold behind, this second
  // Unlock would succeed instead.
  EXPECT_EQ(source->Unlock(), E_FAIL) << "Clone leaves the explicit lock count alone";
  EXPECT_EQ(clone->Unlock(), E_FAIL) << "a clone starts unlocked";
  EXPECT_EQ(Dump(clone.get()), Dump(source.get()));
}

TEST(PropertyBagCloneFastPath, NullOutputIsRefused) {
  const auto source = NewBag();
  EXPECT_EQ(source->Clone(nullptr), E_POINTER);
}

}  // namespace
