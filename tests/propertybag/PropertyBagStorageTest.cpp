// Values live inside the bag's map nodes and a clone copies them into one block of
// its own: texts written in place, a clone written past its block, emptied and
// refilled, and cloned again must all read back as a plain model of the bag says.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "tests/propertybag/BagTestSupport.h"

namespace {

using bagtest::AllTags;
using bagtest::CloneOf;
using bagtest::ModifiedTags;
using bagtest::NewBag;
using bagtest::StringOf;

// What a bag should hold: an int, or a text ("<null>" for the null string).
using ModelValue = std::variant<std::int32_t, std::wstring>;
using Model = std::map<ULONG, ModelValue>;

void ExpectHolds(ItqSysPropertyBag4* bag, const Model& model) {
  std::vector<ULONG> tags;
  for (const auto& entry : model) tags.push_back(entry.first);
  ASSERT_EQ(AllTags(bag), tags);
  for (const auto& [tag, value] : model) {
    SCOPED_TRACE(tag);
    ULONG type = 0;
    ASSERT_EQ(bag->GetPropertyType(tag, &type), S_OK);
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
      EXPECT_EQ(type, ULONG{kPropTypeInt});
      std::int32_t stored = 0;
      EXPECT_EQ(bag->GetInt(tag, &stored), S_OK);
      EXPECT_EQ(stored, *number);
    } else {
      EXPECT_EQ(type, ULONG{kPropTypeString});
      EXPECT_EQ(StringOf(bag, tag), std::get<std::wstring>(value));
    }
  }
}

TEST(PropertyBagStorage, TextOverwritesInPlaceKeepTypeMarkAndNullness) {
  auto bag = NewBag();
  constexpr struct {
    const wchar_t* text;  // null: the null string
    const wchar_t* expected;
  } kWrites[] = {
      {L"a text longer than the string's own buffer", L"a text longer than the string's own buffer"},
      {L"shorter", L"shorter"},
      {L"", L""},
      {nullptr, L"<null>"},
      {L"ab", L"ab"},
      {L"and now much longer than any text written before it", L"and now much longer than any text written before it"},
  };
  for (const auto& row : kWrites) {
    SCOPED_TRACE(row.expected);
    (void)bag->ClearModified();
    ASSERT_EQ(bag->SetString(0x5000, row.text), S_OK);
    EXPECT_EQ(StringOf(bag.get(), 0x5000), row.expected);
    EXPECT_EQ(ModifiedTags(bag.get()), (std::vector<ULONG>{0x5000}));
    EXPECT_EQ(bag->SetInt(0x5000, 1), QX_E_WRONG_TYPE);
  }
}

TEST(PropertyBagStorage, CloneWrittenPastItsBlockEmptiedAndRefilledStaysTrue) {
  auto source = NewBag();
  Model model;
  for (ULONG i = 0; i < 40; ++i) {
    const ULONG tag = 0x1000 * (i + 1);
    if (i % 3 == 0) {
      ASSERT_EQ(source->SetInt(tag, static_cast<std::int32_t>(i)), S_OK);
      model[tag] = static_cast<std::int32_t>(i);
    } else {
      const std::wstring text = (i % 3 == 1 ? L"t" : L"a longer text for property ") + std::to_wstring(i);
      ASSERT_EQ(source->SetString(tag, text.c_str()), S_OK);
      model[tag] = text;
    }
  }
  ASSERT_EQ(source->SetString(0x99000, nullptr), S_OK);
  model[0x99000] = std::wstring(L"<null>");
  const Model sourceModel = model;

  auto clone = CloneOf(source.get());
  ExpectHolds(clone.get(), model);
  EXPECT_TRUE(ModifiedTags(clone.get()).empty());

  // Every text grows past what the block set aside; new tags go beyond it too.
  for (auto& [tag, value] : model) {
    if (!std::holds_alternative<std::wstring>(value)) continue;
    const std::wstring grown = L"grown well beyond the copied text of tag " + std::to_wstring(tag);
    ASSERT_EQ(clone->SetString(tag, grown.c_str()), S_OK);
    value = grown;
  }
  for (ULONG tag = 0x100000; tag < 0x100000 + 20 * 0x1000; tag += 0x1000) {
    ASSERT_EQ(clone->SetInt(tag, -7), S_OK);
    model[tag] = -7;
  }
  ASSERT_EQ(clone->RemoveProperty(0x2000), S_OK);
  model.erase(0x2000);
  ExpectHolds(clone.get(), model);
  ExpectHolds(source.get(), sourceModel);

  // A clone of the clone, then the clone emptied and refilled over its old block.
  auto second = CloneOf(clone.get());
  ASSERT_EQ(clone->RemoveAllProperties(), S_OK);
  EXPECT_TRUE(AllTags(clone.get()).empty());
  Model refilled;
  for (ULONG i = 0; i < 60; ++i) {
    const std::wstring text = L"refilled text number " + std::to_wstring(i);
    ASSERT_EQ(clone->SetString(0x1000 * (i + 1), text.c_str()), S_OK);
    refilled[0x1000 * (i + 1)] = text;
  }
  ExpectHolds(clone.get(), refilled);
  ExpectHolds(second.get(), model);
}

// Random writes, removals and clones on a few live bags at once, each against its
// own model: a clone shares its source's values until one of them writes, so every
// write must land in the written bag alone, whichever bags still share with it.
TEST(PropertyBagStorage, RandomOperationsOnSharingClonesMatchTheirModels) {
  constexpr int kBags = 3;
  std::mt19937 random(7);
  std::vector<ComPtr<ItqSysPropertyBag4>> bags;
  std::vector<Model> models(kBags);
  for (int b = 0; b < kBags; ++b) bags.push_back(NewBag());
  for (int step = 0; step < 6000; ++step) {
    const int b = static_cast<int>(random() % kBags);
    ItqSysPropertyBag4* bag = bags[b].get();
    Model& model = models[b];
    const ULONG tag = 0x1000 * (1 + random() % 24);
    const auto present = model.find(tag);
    switch (random() % 7) {
      case 0:
      case 1: {
        // Few distinct texts, so that equal rewrites happen often.
        const std::wstring text(random() % 3 * 15, static_cast<wchar_t>(L'a' + random() % 2));
        const bool isText = present == model.end() || std::holds_alternative<std::wstring>(present->second);
        ASSERT_EQ(bag->SetString(tag, text.c_str()), isText ? S_OK : QX_E_WRONG_TYPE);
        if (isText) model[tag] = text;
        break;
      }
      case 2: {
        const bool isInt = present == model.end() || std::holds_alternative<std::int32_t>(present->second);
        const auto value = static_cast<std::int32_t>(random() % 3);
        ASSERT_EQ(bag->SetInt(tag, value), isInt ? S_OK : QX_E_WRONG_TYPE);
        if (isInt) model[tag] = value;
        break;
      }
      case 3:
        ASSERT_EQ(bag->RemoveProperty(tag), present != model.end() ? S_OK : QX_E_NOT_FOUND);
        model.erase(tag);
        break;
      case 4:
        if (random() % 20 == 0) {
          ASSERT_EQ(bag->RemoveAllProperties(), S_OK);
          model.clear();
        }
        break;
      default: {
        const int from = static_cast<int>(random() % kBags);
        bags[b] = CloneOf(bags[from].get());
        models[b] = models[from];
        break;
      }
    }
  }
  for (int b = 0; b < kBags; ++b) {
    SCOPED_TRACE(b);
    ExpectHolds(bags[b].get(), models[b]);
  }
}

// A write equal to the stored value changes nothing but the mark; values that
// compare equal as numbers but differ in their bits, and the null string beside
// the empty one, are different values.
TEST(PropertyBagStorage, ValuesEqualOnlyAsNumbersAreStillWritten) {
  auto source = NewBag();
  ASSERT_EQ(source->SetDouble(0x1000, 0.0), S_OK);
  ASSERT_EQ(source->SetDouble(0x2000, std::nan("1")), S_OK);
  ASSERT_EQ(source->SetString(0x3000, L""), S_OK);
  auto bag = CloneOf(source.get());

  ASSERT_EQ(bag->SetDouble(0x1000, -0.0), S_OK);
  ASSERT_EQ(bag->SetDouble(0x2000, std::nan("2")), S_OK);
  ASSERT_EQ(bag->SetString(0x3000, nullptr), S_OK);
  double zero = 1;
  double nan = 0;
  ASSERT_EQ(bag->GetDouble(0x1000, &zero), S_OK);
  ASSERT_EQ(bag->GetDouble(0x2000, &nan), S_OK);
  EXPECT_TRUE(std::signbit(zero));
  std::uint64_t bits = 0;
  std::uint64_t expected = 0;
  const double nan2 = std::nan("2");
  std::memcpy(&bits, &nan, sizeof bits);
  std::memcpy(&expected, &nan2, sizeof expected);
  EXPECT_EQ(bits, expected);
  EXPECT_EQ(StringOf(bag.get(), 0x3000), L"<null>");
  EXPECT_EQ(ModifiedTags(bag.get()), (std::vector<ULONG>{0x1000, 0x2000, 0x3000}));

  ASSERT_EQ(source->GetDouble(0x1000, &zero), S_OK);
  EXPECT_FALSE(std::signbit(zero));
  EXPECT_EQ(StringOf(source.get(), 0x3000), L"");
}

}  // namespace
