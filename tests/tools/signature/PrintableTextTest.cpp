// A trusted comment as text and the journal show it: one printable line that
// still tells every byte apart.
#include <gtest/gtest.h>

#include <string>

#include "tools/signature/PrintableText.h"

namespace {

TEST(PrintableText, KeepsTextAndEscapesEveryOtherByte) {
  const struct {
    std::string comment;
    std::string shown;
  } cases[] = {
      {"QX C-7200 firmware 21.8.1f1", "QX C-7200 firmware 21.8.1f1"},
      {"a\tb\x7f", "a\\x09b\\x7F"},
      {"back\\slash", "back\\\\slash"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"caf\xC3\xA9 \xF0\x9F\x94\x92", "caf\xC3\xA9 \xF0\x9F\x94\x92"},  // whole sequences stay
      {"lone \xC3", "lone \\xC3"},
      {"overlong \xC0\x80", "overlong \\xC0\\x80"},
      {"surrogate \xED\xA0\x80", "surrogate \\xED\\xA0\\x80"},
      {"past U+10FFFF \xF4\x90\x80\x80", "past U+10FFFF \\xF4\\x90\\x80\\x80"},
      {"cut \xE2\x82", "cut \\xE2\\x82"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(qxsignature::PrintableText(row.comment), row.shown) << row.shown;
  }
}

}  // namespace
