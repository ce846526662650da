/*
 * Checks the string block that plug-in and host hand each other: a 32-bit length, wide characters
 * and a terminator, with the pointer aimed at the characters. Most tests cover the plug-in's
 * allocators; the last two mix them with the host's helpers, where each side frees what the other
 * allocated.
 */
#include "qx/util/BStr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>

#include "hostapi/BStr.h"
#include "qx/util/Exception.h"

namespace qx::util {
namespace {

// Reads the four bytes before the characters, so the text must come from an allocator and not be
// null.
std::uint32_t PrefixOf(const wchar_t* text) {
  std::uint32_t length;
  std::memcpy(&length, reinterpret_cast<const char*>(text) - 4, 4);
  return length;
}

TEST(BStr, BlockHoldsLengthPrefixCharactersAndTerminator) {
  BStrPtr text(AllocBStr(L"h\u00E9llo"));
  ASSERT_NE(text, nullptr);
  // Counts characters, not bytes.
  EXPECT_EQ(PrefixOf(text.get()), 5u);
  EXPECT_EQ(BStrLength(text.get()), 5u);
  EXPECT_EQ(std::wmemcmp(text.get(), L"h\u00E9llo", 5), 0);
  EXPECT_EQ(text.get()[5], L'\0');
}

TEST(BStr, NullIsNullAndEmptyIsAString) {
  EXPECT_EQ(AllocBStr(nullptr), nullptr);
  EXPECT_EQ(BStrLength(nullptr), 0u);
  FreeBStr(nullptr);

  BStrPtr empty(AllocBStr(L""));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(BStrLength(empty.get()), 0u);
  EXPECT_EQ(empty.get()[0], L'\0');
}

TEST(BStr, LengthCopiesThatManyCharacters) {
  BStrPtr text(AllocBStrLen(L"abcdef", 3));
  EXPECT_EQ(BStrLength(text.get()), 3u);
  EXPECT_EQ(std::wcscmp(text.get(), L"abc"), 0);
}

TEST(BStr, WithoutTextTheCharactersAreLeftToTheCallerAndTerminated) {
  BStrPtr text(AllocBStrLen(nullptr, 4));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(BStrLength(text.get()), 4u);
  EXPECT_EQ(text.get()[4], L'\0');
  std::wmemcpy(text.get(), L"wxyz", 4);
  EXPECT_EQ(std::wcscmp(text.get(), L"wxyz"), 0);
}

TEST(BStr, LengthsBeyondThe32BitBlockAreOutOfRange) {
  // A block needs 4 bytes per character plus 8 for prefix and terminator. At most 1073741821
  // characters fit; one more makes 2^32 bytes, which wraps to 0 in 32 bits.
  constexpr std::uint32_t kLargestFitting = (0xFFFFFFFFu - 8u) / 4u;
  constexpr std::uint32_t kTooLong[] = {0xFFFFFFFFu, 0xFFFFFFFEu, kLargestFitting + 1};
  for (std::uint32_t length : kTooLong) {
    SCOPED_TRACE(length);
    EXPECT_THROW(AllocBStrLen(nullptr, length), exception::OutOfRange);
  }
}

TEST(BStr, FromUtf8ConvertsToWide) {
  // The literal is split because the digit 1 would otherwise join the hex escape. Three bytes
  // become one character.
  BStrPtr text(
      AllocBStrFromUtf8("\xE2\x82\xAC"
                        "1"));
  EXPECT_EQ(BStrLength(text.get()), 2u);
  EXPECT_EQ(std::wcscmp(text.get(), L"\u20AC1"), 0);
}

// The host frees what the plug-in allocates and the other way round.
TEST(BStr, HostHelpersShareTheBlockLayout) {
  hostapi::BStrHolder fromPlugin(AllocBStr(L"plug-in"));
  EXPECT_EQ(hostapi::BStrLength(fromPlugin.get()), 7u);

  BStrPtr fromHost(hostapi::AllocBStr(L"host"));
  EXPECT_EQ(BStrLength(fromHost.get()), 4u);
  EXPECT_EQ(std::wcscmp(fromHost.get(), L"host"), 0);

  EXPECT_EQ(hostapi::AllocBStr(nullptr), nullptr);
  EXPECT_EQ(hostapi::BStrLength(nullptr), 0u);
  hostapi::BStrHolder empty(hostapi::AllocBStr(L""));
  ASSERT_NE(empty.get(), nullptr);
  EXPECT_EQ(empty.length(), 0u);
}

TEST(BStr, HostHolderPutFreesTheOldStringFirst) {
  hostapi::BStrHolder holder(hostapi::AllocBStr(L"old"));
  // The slot belongs to the holder, so a string stored through it does too.
  BSTR* slot = holder.put();
  EXPECT_EQ(*slot, nullptr);
  *slot = AllocBStr(L"new");
  EXPECT_EQ(std::wcscmp(holder.get(), L"new"), 0);

  hostapi::BStrHolder moved(std::move(holder));
  EXPECT_EQ(holder.get(), nullptr);
  // After release() the caller owns the string and must free it.
  BSTR released = moved.release();
  EXPECT_EQ(moved.get(), nullptr);
  hostapi::FreeBStr(released);
}

}  // namespace
}  // namespace qx::util
