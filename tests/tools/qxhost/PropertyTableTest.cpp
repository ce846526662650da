// Grouping properties into plain tags and lists, and the table's text and JSON.
#include <gtest/gtest.h>

#include "tools/qxhost/properties/PropertyTable.h"

namespace {

using qxhost::Property;

// Builds properties by hand, so that grouping and rendering run without a bag or a plug-in.
// GroupProperties turns the flat list into groups, which PropertyTableText and PropertyTableJson
// then render. Text and value are given separately, so a test decides both forms itself.
Property Make(std::uint32_t tag, std::uint32_t type, const std::string& text, nlohmann::json value) {
  Property p;
  p.tag = tag;
  p.type = type;
  p.text = text;
  p.value = std::move(value);
  return p;
}

// An element's index sits in the low digits of its tag: 0x1C00B001 is element 1 of 0x1C00B000,
// while 0x01064000 and 0x01065000 are two groups. A known list tag gives a list even with one
// element; an unknown tag needs a second one.
TEST(PropertyTable, GroupsListElementsUnderTheirBase) {
  struct Case {
    const char* name;
    std::vector<Property> properties;
    std::size_t groups;
    bool firstIsList;
    std::size_t firstElements;
  };
  const Case cases[] = {
      {"plain tag of unknown meaning", {Make(0x01001000, 1, "true", true)}, 1, false, 1},
      {"known list with one element", {Make(0x01065000, 6, "\"CPU Temp\"", "CPU Temp")}, 1, true, 1},
      {"unknown tag with a second element becomes a list",
       {Make(0x1C00B000, 6, "\"a\"", "a"), Make(0x1C00B001, 6, "\"b\"", "b")},
       1,
       true,
       2},
      {"neighbouring tags stay apart",
       {Make(0x01064000, 2, "1", 1), Make(0x01065000, 6, "\"x\"", "x"), Make(0x01066000, 4, "NaN", "NaN")},
       3,
       false,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<qxhost::PropertyGroup> groups = qxhost::GroupProperties(c.properties);
    // Guards the calls of front() below, which need at least one group.
    ASSERT_EQ(groups.size(), c.groups);
    EXPECT_EQ(groups.front().list, c.firstIsList);
    EXPECT_EQ(groups.front().elements.size(), c.firstElements);
  }
}

TEST(PropertyTable, TextShowsHexTagsNamesAndIndentedElements) {
  const auto groups = qxhost::GroupProperties({Make(0x01006000, 6, "\"QX C-7200\"", "QX C-7200"),
                                               Make(0x0102E000, 4, "47", 47.0), Make(0x0102E001, 4, "NaN", "NaN")});
  // A list's own row shows only the element count; type and value stand in the indented rows,
  // where 0x0102E001 becomes [1].
  EXPECT_EQ(qxhost::PropertyTableText(groups),
            "TAG         NAME                        TYPE       VALUE\n"
            "0x01006000  model name                  string     \"QX C-7200\"\n"
            "0x0102E000  sensor reading              list       2 elements\n"
            "  [0]                                   double     47\n"
            "  [1]                                   double     NaN\n");
}

TEST(PropertyTable, JsonKeepsPlainEntriesFlatAndListsWithIndexedElements) {
  const auto groups =
      qxhost::GroupProperties({Make(0x01000000, 1, "true", true), Make(0x01065000, 6, "\"CPU Temp\"", "CPU Temp")});
  // Comparing parsed documents leaves key order and white space out of the test. A tag without a
  // known name has to carry null, not lack the key.
  const nlohmann::json expected = nlohmann::json::parse(R"([
    {"tag":"0x01000000","name":null,"list":false,"type":"bool","value":true},
    {"tag":"0x01065000","name":"sensor name","list":true,
     "elements":[{"index":0,"tag":"0x01065000","type":"string","value":"CPU Temp"}]}
  ])");
  EXPECT_EQ(qxhost::PropertyTableJson(groups), expected);
}

}  // namespace
