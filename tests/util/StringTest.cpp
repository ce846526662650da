/*
 * Covers how String and WString are built: from literals, null, a pointer with a length, and text
 * of the other width. Whatever the source, the result must have a readable, terminated buffer.
 */
#include "qx/util/String.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

namespace qx::util {
namespace {

TEST(String, HoldsTextWithATerminator) {
  const String s("controller");
  EXPECT_EQ(s.size(), 10u);
  EXPECT_STREQ(s.c_str(), "controller");
  EXPECT_EQ(s.c_str()[s.size()], '\0');

  const WString w(L"wide");
  EXPECT_EQ(w.size(), 4u);
  EXPECT_EQ(std::wcscmp(w.c_str(), L"wide"), 0);
}

TEST(String, NullAndEmptyAreTheEmptyString) {
  const String fromNull(static_cast<const char*>(nullptr));
  const String empty("");
  const String defaulted;
  for (const String* s : {&fromNull, &empty, &defaulted}) {
    EXPECT_EQ(s->size(), 0u);
    ASSERT_NE(s->c_str(), nullptr);
    EXPECT_EQ(s->c_str()[0], '\0');
  }
  EXPECT_EQ(fromNull, empty);
}

TEST(String, PointerAndLengthMayHoldZeros) {
  const String s("a\0b", 3);
  EXPECT_EQ(s.size(), 3u);
  // The comparison has to look past the embedded zero; one that stopped there would find both
  // equal to "a".
  EXPECT_NE(s, String("a"));
}

// The limit is checked before any character is read, so short buffers are enough here.
TEST(String, LengthsBeyond32BitsAreOutOfRange) {
  // 0xFFFFFFFF fits in 32 bits but is refused too. For wide text, 0x3FFFFFFF characters and a
  // terminator at four bytes each take 0x100000000 bytes.
  EXPECT_THROW(String("x", 0xFFFFFFFFull), exception::OutOfRange);
  EXPECT_THROW(String("x", 0x100000000ull), exception::OutOfRange);
  EXPECT_THROW(WString(L"x", 0x3FFFFFFFull), exception::OutOfRange);
}

TEST(String, NarrowFromWideGoesThroughTheLocale) {
  std::setlocale(LC_ALL, "C");
  // The C locale has no e-acute, so it becomes a question mark instead of raising.
  const String s(L"{ABC}\u00E9");
  EXPECT_STREQ(s.c_str(), "{ABC}?");
  const WString w("xyz");
  EXPECT_EQ(std::wcscmp(w.c_str(), L"xyz"), 0);
}

}  // namespace
}  // namespace qx::util
