// The plug-in in a process whose loader cannot find any controller driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/expert/e2e/PluginSession.h"

namespace {

// With no driver the host sees an empty result, S_FALSE, and not an error. A request by name still
// fails, with the same code as for an unknown item.
TEST(ExpertWithoutDriver, PresentsNoItems) {
  e2e::PluginSession session;
  std::vector<std::wstring> names;
  EXPECT_EQ(session.EnumerateItems(names), S_FALSE);
  EXPECT_TRUE(names.empty());

  e2e::BagCollection collection;
  EXPECT_EQ(session.expert()->GetAllItemProperties(&collection), S_FALSE);
  EXPECT_TRUE(collection.bags.empty());

  ComPtr<ItqSysPropertyBag4> bag;
  EXPECT_EQ(session.GetItemProperties(e2e::kItemName, bag), static_cast<HRESULT>(0x80040375));
  EXPECT_FALSE(bag);
}

TEST(ExpertWithoutDriver, EnumerateItemsLeavesTheOutParameterAlone) {
  e2e::PluginSession session;
  // A marker address that is never dereferenced. It reveals any write to the parameter, even of
  // null, which a null start value would hide.
  ItqSysEnumStringList* const untouched = reinterpret_cast<ItqSysEnumStringList*>(0x1);
  ItqSysEnumStringList* names = untouched;
  EXPECT_EQ(session.expert()->EnumerateItems(&names), S_FALSE);
  EXPECT_EQ(names, untouched);
}

}  // namespace
