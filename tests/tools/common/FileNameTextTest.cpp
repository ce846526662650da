// File names as bytes: what the tools show of them and what the plug-in gets.
#include <gtest/gtest.h>

#include <string>

#include "tools/common/FileNameText.h"

namespace {

TEST(FileNameText, KeepsUtf8AndEscapesEveryOtherByteReversibly) {
  struct Row {
    const char* why;
    std::string name;
    std::string shown;
    std::wstring wide;
  };
  const Row rows[] = {
      {"plain", "/srv/fw.bin", "/srv/fw.bin", L"/srv/fw.bin"},
      {"two- to four-byte sequences", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
       L"\u00e9\u20ac\U0001F600"},
      {"a backslash is doubled", "a\\xff", "a\\\\xff", L"a\\xff"},
      {"stray bytes", "a\xff\x80z", "a\\xff\\x80z", L"a\uFFFD\uFFFDz"},
      {"a lead byte without its continuation", "\xc3(", "\\xc3(", L"\uFFFD("},
      {"cut off at the end", "x\xe2\x82", "x\\xe2\\x82", L"x\uFFFD\uFFFD"},
      {"overlong", "\xc0\xaf", "\\xc0\\xaf", L"\uFFFD\uFFFD"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80", L"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"empty", "", "", L""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(qxtools::FileNameText(row.name), row.shown);
    EXPECT_EQ(qxtools::FileNameWide(row.name), row.wide);
  }
}

}  // namespace
