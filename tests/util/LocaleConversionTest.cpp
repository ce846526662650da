#include "qx/util/LocaleConversion.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace qx::util {
namespace {

// The host runs in the "C" locale unless it chooses otherwise: ASCII only.
class LocaleConversion : public ::testing::Test {
 protected:
  void SetUp() override { std::setlocale(LC_ALL, "C"); }
};

std::string ToLocale(const std::wstring& wide, std::size_t room) {
  std::string out(room, '#');
  char* end = &out[0] + room;
  WideToLocale(wide.data(), wide.data() + wide.size(), &out[0], end);
  out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
}

TEST_F(LocaleConversion, PlainTextConverts) { EXPECT_EQ(ToLocale(L"{0A1B-CD}", 16), "{0A1B-CD}"); }

TEST_F(LocaleConversion, UnrepresentableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(ToLocale(L"a\u00E9b\u20ACc", 16), "a?b?c");
  EXPECT_EQ(ToLocale(L"\u00E9\u00E9", 16), "??");
}

TEST_F(LocaleConversion, StopsWhenTheOutputIsFull) {
  EXPECT_EQ(ToLocale(L"abcdef", 3), "abc");
  EXPECT_EQ(ToLocale(L"ab\u00E9d", 2), "ab");
  EXPECT_EQ(ToLocale(L"", 4), "");
}

TEST_F(LocaleConversion, LocaleTextToWide) {
  const std::string narrow = "ab\xC3z";
  std::wstring out(8, L'#');
  wchar_t* end = &out[0] + out.size();
  LocaleToWide(narrow.data(), narrow.data() + narrow.size(), &out[0], end);
  out.resize(static_cast<std::size_t>(end - out.data()));
  // 0xC3 is not ASCII; it is replaced rather than ending the conversion.
  EXPECT_EQ(out, L"ab?z");
}

}  // namespace
}  // namespace qx::util
