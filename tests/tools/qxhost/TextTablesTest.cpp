// The fixed texts of qxhost: HRESULT names and sentences, update states, value formats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <regex>
#include <string>

#include "tools/common/HResultText.h"
#include "tools/qxhost/output/TextFormat.h"
#include "tools/qxhost/session/UpdateState.h"

namespace {

// The operator guide's HRESULT table says what the tool prints: each row's name
// and the tool's sentence for that code (a row may add to it), every row a code.
TEST(HResultText, TheOperatorGuidesTableIsTheOneTheToolPrints) {
  std::ifstream guide(QX_OPERATOR_GUIDE);
  ASSERT_TRUE(guide) << QX_OPERATOR_GUIDE;
  // Only rows with a bare code of eight upper-case hex digits, an upper-case name and a text
  // column match; headings and separator lines are passed over. A row typed differently, say with
  // 0x8000ffff in lower case, is passed over too and shows up only in the row count below.
  const std::regex row(R"(^\| (0x[0-9A-F]{8}) \| ([A-Z0-9_]+) \| (.*) \|$)");
  std::size_t rows = 0;
  for (std::string line; std::getline(guide, line);) {
    std::smatch match;
    if (!std::regex_match(line, match, row)) continue;
    ++rows;
    SCOPED_TRACE(line);
    // The parsed number is unsigned, and the cast turns it into the signed code the tool works
    // with, so the guide's 0x80004005 is looked up as E_FAIL.
    const auto hr = static_cast<HRESULT>(std::strtoul(match[1].str().c_str(), nullptr, 16));
    const qxtools::HResultText text = qxtools::DescribeHResult(hr);
    EXPECT_EQ(match[2].str(), text.name);
    // rfind with start position 0 can only match at the beginning, so 0 means the row opens with
    // the tool's sentence and may go on after it. An empty sentence would match any row; the next
    // test rules that out.
    EXPECT_EQ(match[3].str().rfind(text.sentence, 0), 0u) << "the tool prints: " << text.sentence;
  }
  // Without the count, a guide whose rows no longer match the pattern would pass with nothing
  // compared. It equals the number of entries in kRows below, so a new code changes the guide,
  // this number and that table together.
  EXPECT_EQ(rows, 24u) << "one row for each code the tool names";
}

TEST(HResultText, EveryCodeOfTheSystemHasANameAndOneSentence) {
  struct Row {
    HRESULT hr;
    const char* name;
  };
  constexpr Row kRows[] = {
      {S_OK, "S_OK"},
      {S_FALSE, "S_FALSE"},
      {QX_S_DEFAULT_MODE, "QX_S_DEFAULT_MODE"},
      {E_NOTIMPL, "E_NOTIMPL"},
      {E_NOINTERFACE, "E_NOINTERFACE"},
      {E_POINTER, "E_POINTER"},
      {E_FAIL, "E_FAIL"},
      {E_UNEXPECTED, "E_UNEXPECTED"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
      {E_INVALIDARG, "E_INVALIDARG"},
      {QX_E_WRONG_TYPE, "QX_E_WRONG_TYPE"},
      {QX_E_NOT_FOUND, "QX_E_NOT_FOUND"},
      {QX_E_ITEM_NOT_EXIST, "QX_E_ITEM_NOT_EXIST"},
      {QX_E_INVALID_MODE, "QX_E_INVALID_MODE"},
      {QX_E_REFRESH_PENDING, "QX_E_REFRESH_PENDING"},
      {QX_E_URI_UNAUTHORIZED, "QX_E_URI_UNAUTHORIZED"},
      {QX_E_0382, "QX_E_0382"},
      {QX_E_0383, "QX_E_0383"},
      {QX_E_FW_WRONG_STATE, "QX_E_FW_WRONG_STATE"},
      {QX_E_FW_WRONG_ITEM, "QX_E_FW_WRONG_ITEM"},
      {QX_E_FW_BAD_IMAGE, "QX_E_FW_BAD_IMAGE"},
      {QX_E_FW_BAD_VERSION, "QX_E_FW_BAD_VERSION"},
      {QX_E_FW_OLDER_VERSION, "QX_E_FW_OLDER_VERSION"},
      {QX_E_FW_NEWER_VERSION, "QX_E_FW_NEWER_VERSION"},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    const qxtools::HResultText text = qxtools::DescribeHResult(row.hr);
    EXPECT_STREQ(text.name, row.name);
    const std::string sentence = text.sentence;
    // back() on an empty string is undefined, so this has to stop the test before the check for
    // the final period.
    ASSERT_FALSE(sentence.empty());
    EXPECT_EQ(sentence.back(), '.');
  }
  // Codes outside the table still get a name, chosen by the sign: 0x80041234 has the top bit set
  // and is a failure, while 7 is a success.
  EXPECT_STREQ(qxtools::DescribeHResult(hostapi::Hr(0x80041234)).name, "unknown failure");
  EXPECT_STREQ(qxtools::DescribeHResult(7).name, "unknown success");
}

TEST(UpdateState, StatesHaveTheirNamesAndTheRestIsUnknown) {
  struct Row {
    std::int32_t state;
    const char* name;
  };
  // The last two rows, 0 and 7, stand for values that have no name; neither may borrow the name of
  // a neighbouring state.
  constexpr Row kRows[] = {{2, "idle"},     {-1, "token issued"},   {-3, "examining"},
                           {-2, "running"}, {4, "reboot required"}, {5, "failed"},
                           {0, "unknown"},  {7, "unknown"}};
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.state);
    EXPECT_STREQ(qxhost::UpdateStateName(row.state), row.name);
  }
}

TEST(TextFormat, NumbersGuidsDoublesAndTimestamps) {
  EXPECT_EQ(qxhost::HexOf(QX_E_ITEM_NOT_EXIST), "0x80040375");
  EXPECT_EQ(qxhost::HexTag(0x7000), "0x00007000");
  // The text form puts braces around the identifier and keeps upper-case digits, while the parser
  // is given it without braces.
  EXPECT_EQ(qxhost::GuidText(hostapi::ParseGuid("57E08BAA-E6F6-4546-A2F3-5193FEF2E1E9")),
            "{57E08BAA-E6F6-4546-A2F3-5193FEF2E1E9}");
  struct Row {
    double value;
    const char* text;
  };
  // The texts are compared exactly: whole numbers carry no ".0", 0.1 is not spelled out to its
  // full binary expansion, and the three non-finite values come out as words.
  const Row rows[] = {{47.0, "47"},
                      {8192.0, "8192"},
                      {0.1, "0.1"},
                      {-2.5, "-2.5"},
                      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
                      {std::numeric_limits<double>::infinity(), "Infinity"},
                      {-std::numeric_limits<double>::infinity(), "-Infinity"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(qxhost::DoubleText(row.value), row.text);
  }
  // A timestamp is given as fraction first, then seconds. Both zero means that no time was set, so
  // it must not be printed as a date in 1904.
  EXPECT_EQ(qxhost::TimestampText({0, 0}), "none");
  // 1970-01-01 is 2082844800 s after 1904-01-01; half a second is 2^63 in the fraction.
  EXPECT_EQ(qxhost::TimestampText({0, 2082844800}), "1970-01-01T00:00:00Z");
  // 2082844801 - 2082844800 leaves one second, and 2^63 / 2^64 adds 0.5, hence 01.500000. Six
  // decimals appear here but not in the line above, where the fraction is zero.
  EXPECT_EQ(qxhost::TimestampText({0x8000000000000000ull, 2082844801}), "1970-01-01T00:00:01.500000Z");
}

}  // namespace
