/*
 * Tests conversion between UTF-8 and wide text at two levels: range functions that fill a caller's
 * buffer, and string helpers built for whole texts. Callers of the range functions measure first,
 * then convert into a buffer of that size, so the tables check that both steps agree. Decoding is
 * strict about sequence form but not about which values are characters, and encoding covers a
 * wider range than decoding accepts. The values above 0xFFFF need a 32-bit wchar_t.
 */
#include "qx/util/Utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "qx/util/Exception.h"

namespace qx::util {
namespace {

using exception::BufferOverflow;
using exception::InvalidArgument;
using exception::InvalidSequence;

struct DecodeCase {
  const char* name;
  const char* bytes;
  // Given explicitly because a row may contain a zero byte, where strlen would stop.
  std::size_t size;
  std::u32string_view wide;  // expected characters when valid
  bool valid;
};

// Overlong forms are refused: E0 9F BF would decode to 0x7FF, which fits in two bytes, so E0 needs
// a second byte of at least A0. Surrogates and values up to 0x1FFFFF pass, but lead bytes from F8
// upwards do not. The euro sign shows the sum: E2 82 AC gives 0x2000 + 0x80 + 0x2C = 0x20AC.
constexpr DecodeCase kDecodeCases[] = {
    {"ascii", "A", 1, U"A", true},
    {"empty", "", 0, U"", true},
    {"A then e-acute", "A\xC3\xA9", 3, U"A\u00E9", true},
    {"smallest two-byte lead", "\xC2\x80", 2, U"\u0080", true},
    {"largest two-byte", "\xDF\xBF", 2, U"\u07FF", true},
    {"smallest E0 sequence", "\xE0\xA0\x80", 3, U"\u0800", true},
    {"euro sign", "\xE2\x82\xAC", 3, U"\u20AC", true},
    {"surrogate passes through", "\xED\xA0\x80", 3, std::u32string_view(U"\xD800", 1), true},
    {"smallest F0 sequence", "\xF0\x90\x80\x80", 4, U"\U00010000", true},
    {"largest F4", "\xF4\x8F\xBF\xBF", 4, U"\U0010FFFF", true},
    {"above 0x10FFFF passes through", "\xF7\xBF\xBF\xBF", 4, std::u32string_view(U"\x1FFFFF", 1), true},
    {"embedded zero byte", "a\0b", 3, std::u32string_view(U"a\0b", 3), true},
    {"overlong zero C0 80", "\xC0\x80", 2, U"", false},
    {"overlong C1", "\xC1\xBF", 2, U"", false},
    {"overlong E0 80 80", "\xE0\x80\x80", 3, U"", false},
    {"overlong E0 9F BF", "\xE0\x9F\xBF", 3, U"", false},
    {"overlong F0 8F", "\xF0\x8F\xBF\xBF", 4, U"", false},
    {"lone C3 at end", "A\xC3", 2, U"", false},
    {"truncated three-byte", "\xE2\x82", 2, U"", false},
    {"truncated four-byte", "\xF0\x90\x80", 3, U"", false},
    {"bad continuation", "\xC3\x41", 2, U"", false},
    {"bad third byte", "\xE2\x82\xC0", 3, U"", false},
    {"lone continuation", "\x80", 1, U"", false},
    {"five-byte lead", "\xF8\x88\x80\x80\x80", 5, U"", false},
    {"six-byte lead", "\xFC\x84\x80\x80\x80\x80", 6, U"", false},
    {"FE", "\xFE", 1, U"", false},
    {"FF", "\xFF", 1, U"", false},
};

TEST(Utf8Decode, FollowsTheAcceptanceTable) {
  for (const auto& row : kDecodeCases) {
    SCOPED_TRACE(row.name);
    const char* b = row.bytes;
    const char* e = row.bytes + row.size;
    if (!row.valid) {
      EXPECT_THROW(Utf8ToWideLength(b, e), InvalidSequence);
      // Eight characters are more than any invalid row could produce, so a lack of room cannot be
      // what raises.
      wchar_t out[8];
      EXPECT_THROW(Utf8ToWide(b, e, out, out + 8), InvalidSequence);
      continue;
    }
    ASSERT_EQ(Utf8ToWideLength(b, e), row.wide.size());
    // The filler differs from every expected character, so a position left unwritten shows up in
    // the comparison.
    std::wstring out(row.wide.size(), L'\xFFFF');
    // For the empty row, &out[0] points at the string's terminator, so the output range is empty
    // but not null.
    Utf8ToWide(b, e, &out[0], &out[0] + out.size());
    EXPECT_EQ(out, std::wstring(row.wide.begin(), row.wide.end()));
  }
}

TEST(Utf8Decode, NullOrEmptyRangeHasNoCharacters) {
  const char text[] = "x";
  EXPECT_EQ(Utf8ToWideLength(nullptr, nullptr), 0u);
  EXPECT_EQ(Utf8ToWideLength(text, text), 0u);
}

TEST(Utf8Decode, OutputOneTooShortOverflows) {
  const char text[] = "A\xC3\xA9z";
  wchar_t out[3] = {};
  // The four bytes hold three characters and the range has room for two, so the final z overflows.
  EXPECT_THROW(Utf8ToWide(text, text + 4, out, out + 2), BufferOverflow);
  // What fitted is kept.
  EXPECT_EQ(out[0], L'A');
  EXPECT_EQ(out[1], 0xE9);
  // Still the initial zero: nothing may be written at or past the end that was passed.
  EXPECT_EQ(out[2], 0);
}

TEST(Utf8Decode, RejectsNullOrReversedOutput) {
  const char text[] = "A";
  wchar_t out[2];
  // A null output is an invalid argument, not a buffer without room, so it must not be reported as
  // an overflow.
  EXPECT_THROW(Utf8ToWide(text, text + 1, nullptr, nullptr), InvalidArgument);
  EXPECT_THROW(Utf8ToWide(text, text + 1, out + 1, out), InvalidArgument);
}

struct EncodeCase {
  const char* name;
  std::uint32_t value;
  std::string_view bytes;
};

// Rows come in pairs on both sides of each change in length, for example 0x7FF in two bytes and
// 0x800 upwards in three. Five- and six-byte results cannot be decoded again, as the decoder
// refuses their lead bytes. Values with the top bit set become a single question mark.
constexpr EncodeCase kEncodeCases[] = {
    {"ascii", 0x41, "A"},
    {"largest one-byte", 0x7F, "\x7F"},
    {"smallest two-byte", 0x80, "\xC2\x80"},
    {"largest two-byte", 0x7FF, "\xDF\xBF"},
    {"euro sign", 0x20AC, "\xE2\x82\xAC"},
    {"largest three-byte", 0xFFFF, "\xEF\xBF\xBF"},
    {"smallest four-byte", 0x10000, "\xF0\x90\x80\x80"},
    {"largest four-byte", 0x1FFFFF, "\xF7\xBF\xBF\xBF"},
    {"smallest five-byte", 0x200000, "\xF8\x88\x80\x80\x80"},
    {"largest five-byte", 0x3FFFFFF, "\xFB\xBF\xBF\xBF\xBF"},
    {"smallest six-byte", 0x4000000, "\xFC\x84\x80\x80\x80\x80"},
    {"largest six-byte", 0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"},
    {"unencodable 0x80000000", 0x80000000u, "?"},
    {"unencodable 0xFFFFFFFF", 0xFFFFFFFFu, "?"},
};

TEST(Utf8Encode, EncodesEachValueRange) {
  for (const auto& row : kEncodeCases) {
    SCOPED_TRACE(row.name);
    // The length function reads up to the terminator while the converter takes a range, so the
    // zero is there for the first only. The cast makes the last two values negative where wchar_t
    // is signed.
    const wchar_t text[2] = {static_cast<wchar_t>(row.value), 0};
    ASSERT_EQ(WideToUtf8Length(text), row.bytes.size());
    char out[8] = {};
    ASSERT_EQ(WideToUtf8(text, text + 1, out, out + sizeof out), row.bytes.size());
    EXPECT_EQ(std::string_view(out, row.bytes.size()), row.bytes);
  }
}

TEST(Utf8Encode, LengthOfNullIsZero) { EXPECT_EQ(WideToUtf8Length(nullptr), 0u); }

TEST(Utf8Encode, ValueThatDoesNotFitStopsAndOverflows) {
  const wchar_t text[] = L"A\u20AC";
  // The filler makes it visible whether bytes of the unfinished euro sign were written before the
  // overflow was noticed.
  char out[4] = {'x', 'x', 'x', 'x'};
  // Room for "A" and two of the euro sign's three bytes.
  EXPECT_THROW(WideToUtf8(text, text + 2, out, out + 3), BufferOverflow);
  EXPECT_EQ(out[0], 'A');
  EXPECT_EQ(out[1], 'x') << "a partial sequence must not be written";
}

TEST(Utf8Encode, ExactFitSucceeds) {
  const wchar_t text[] = L"A\u20AC";
  char out[4] = {};
  // One byte for A and three for the euro sign fill the buffer; no terminator is added, or this
  // would overflow.
  EXPECT_EQ(WideToUtf8(text, text + 2, out, out + 4), 4u);
}

TEST(Utf8Encode, RejectsNullOrReversedOutput) {
  const wchar_t text[] = L"A";
  char out[2];
  EXPECT_THROW(WideToUtf8(text, text + 1, nullptr, nullptr), InvalidArgument);
  EXPECT_THROW(WideToUtf8(text, text + 1, out + 1, out), InvalidArgument);
}

struct ClipCase {
  const char* name;
  std::string_view text;
  std::size_t limit;
  std::size_t expected;
};

// A cut must not leave part of a sequence behind. In "ab\xC3\xA9" with limit 3, index 3 holds a
// continuation byte, so the cut moves back to the lead byte at index 2. In the four-byte row it
// moves from 4 back to 1, and with continuation bytes only it ends at 0.
constexpr ClipCase kClipCases[] = {
    {"within the limit", "abc", 3, 3},
    {"ascii cut at the limit", "abcd", 3, 3},
    {"cut before a two-byte sequence", "ab\xC3\xA9", 3, 2},
    {"cut at the start of a sequence", "ab\xC3\xA9", 2, 2},
    {"cut before a four-byte sequence", "a\xF0\x90\x80\x80z", 4, 1},
    {"cut after a whole sequence", "\xC3\xA9z", 2, 2},
    {"all continuation bytes", "\x80\x80\x80", 2, 0},
};

TEST(Utf8Clip, CutFallsAtTheStartOfASequence) {
  for (const auto& row : kClipCases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ClipUtf8Length(row.text.data(), row.text.size(), row.limit), row.expected);
  }
}

TEST(Utf8Strings, RoundTripsThroughWideText) {
  // Sequences of one, two, three and four bytes, ten bytes in all, become four wide characters.
  const std::string utf8 = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  const std::wstring wide = ToWide(utf8);
  EXPECT_EQ(wide, std::wstring(L"A\u00E9\u20AC\U0001F600"));
  EXPECT_EQ(ToUtf8(wide.c_str()), utf8);
}

TEST(Utf8Strings, NullAndEmpty) {
  // Null is treated as empty text here, in line with the length function giving 0 for it.
  EXPECT_EQ(ToUtf8(nullptr), "");
  EXPECT_EQ(ToUtf8(L""), "");
  EXPECT_EQ(ToWide(""), L"");
}

// The decoder's exception passes through the helper, so the caller gets no partial text.
TEST(Utf8Strings, BrokenUtf8Raises) { EXPECT_THROW(ToWide("A\xC3"), InvalidSequence); }

}  // namespace
}  // namespace qx::util
