#include "includes/firmwareImageUtils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

constexpr std::int64_t kMissing = -52012;
constexpr std::int64_t kInvalidParameter = -52005;
// Going through int32 first keeps the sign: widened to 64 bits the code is -2147220609, not
// 2147746687.
constexpr std::int64_t kNoByteCount = static_cast<std::int32_t>(0x8004037FU);

// The pointer leads into the string's own storage, so the string must outlive its use and stay
// unchanged.
const std::uint8_t* Bytes(const std::string& text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }
std::uint32_t Size(const std::string& text) { return static_cast<std::uint32_t>(text.size()); }

// On success only the code is compared, so a caller may pass any line number then, as the
// findString table test does with 531.
void ExpectStatus(const StatusBlock& status, std::int64_t code, std::uint64_t line) {
  EXPECT_EQ(status.code, code);
  if (code != 0) {
    EXPECT_STREQ(status.file, "includes/firmwareImageUtils");
    EXPECT_STREQ(status.component, "qxcntsae");
    EXPECT_EQ(status.line, line);
  }
}

struct FindCase {
  const char* name;
  const char* image;
  std::uint32_t start;
  const char* text;
  std::uint32_t expected;
  std::int64_t code;
};

// A miss is expected to return the image size. In "aKey::" the match ends at position 6, which is
// also the size, so no byte follows it and the result is 6 with the missing code.
constexpr FindCase kFindCases[] = {
    {"at the start", "Key::x", 0, "Key::", 0, 0},
    {"first of two", "aKey::Key::x", 0, "Key::", 1, 0},
    {"from a later start", "aKey::Key::x", 2, "Key::", 6, 0},
    {"start on the match", "aKey::x", 1, "Key::", 1, 0},
    {"needs a byte after the match", "aKey::", 0, "Key::", 6, kMissing},
    {"absent", "abcdef", 0, "Key::", 6, kMissing},
    {"start past the end", "Key::x", 100, "Key::", 6, kMissing},
    {"longer than the image", "Ke", 0, "Key::", 2, kMissing},
};

TEST(FindString, FindsOnlyMatchesFollowedByAByte) {
  for (const FindCase& row : kFindCases) {
    SCOPED_TRACE(row.name);
    const std::string image = row.image;
    StatusBlock status;
    EXPECT_EQ(findString(Bytes(image), Size(image), row.start, row.text, status), row.expected);
    ExpectStatus(status, row.code, 531);
  }
}

TEST(FindString, NullArgumentsAreInvalid) {
  const std::string image = "Key::x";
  StatusBlock a;
  EXPECT_EQ(findString(nullptr, 6, 0, "Key::", a), 6U);
  ExpectStatus(a, kInvalidParameter, 510);
  StatusBlock b;
  // A null search text is refused under the same line as a null image; the returned position is
  // not checked here.
  findString(Bytes(image), Size(image), 0, nullptr, b);
  ExpectStatus(b, kInvalidParameter, 510);
}

struct CountCase {
  const char* name;
  const char* text;  // what follows "ByteCount::"
  std::uint32_t expected;
  bool isNumber;
};

// Reading stops at the first byte that is no digit, so 0x10 gives 0. A minus negates modulo 2^32,
// so -1 gives 4294967295, but digits that exceed 32 bits are refused and not wrapped.
constexpr CountCase kCountCases[] = {
    {"plain", "3\r\n\r\n", 3, true},
    {"leading white space of every kind", " \t\r\n\v\f42\r\n", 42, true},
    {"plus sign", "+7", 7, true},
    {"minus sign negates modulo 2^32", "-1", 0xFFFFFFFFU, true},
    {"minus zero", "-0", 0, true},
    {"leading zeros", "0007x", 7, true},
    {"largest", "4294967295", 0xFFFFFFFFU, true},
    {"digits end at the first other byte", "12ab", 12, true},
    {"above 32 bits", "4294967296", 0, false},
    {"many digits", "99999999999999999999999", 0, false},
    {"nothing", "", 0, false},
    {"only white space", " \r\n\r\n", 0, false},
    {"letter", "x1", 0, false},
    {"sign alone", "+", 0, false},
    {"space after the sign", "- 1", 0, false},
    {"two signs", "+-1", 0, false},
    {"hexadecimal is decimal zero", "0x10", 0, true},
};

TEST(GetByteCount, ReadsTheNumberAsPercentUWould) {
  for (const CountCase& row : kCountCases) {
    SCOPED_TRACE(row.name);
    const std::string text = std::string("ByteCount::") + row.text;
    StatusBlock status;
    EXPECT_EQ(getByteCount(Bytes(text), Size(text), "ByteCount::", status), row.expected);
    ExpectStatus(status, row.isNumber ? 0 : kNoByteCount, 570);
  }
}

// The count must never be read from beyond the image, even where the image
// bytes continue in memory.
TEST(GetByteCount, StopsAtTheImageEnd) {
  const std::string text = "ByteCount::12345";
  StatusBlock status;
  // The key takes 11 bytes, so a size of 13 leaves only 12 of the digits 12345.
  EXPECT_EQ(getByteCount(Bytes(text), 13, "ByteCount::", status), 12U);
  StatusBlock keyOnly;
  // The size ends with the key, so there is no number, although digits follow in memory.
  getByteCount(Bytes(text), 11, "ByteCount::", keyOnly);
  ExpectStatus(keyOnly, kNoByteCount, 570);
  StatusBlock shorterThanKey;
  // Not even the key fits in 4 bytes; a remaining length worked out as 4 - 11 in unsigned
  // arithmetic would be huge.
  getByteCount(Bytes(text), 4, "ByteCount::", shorterThanKey);
  ExpectStatus(shorterThanKey, kNoByteCount, 570);
}

TEST(GetByteCount, AgreesWithSscanfOnRandomTexts) {
  std::mt19937 random(4711);
  const char alphabet[] = "0123456789  \t\r\n+-x";
  for (int round = 0; round < 5000; ++round) {
    std::string tail;
    // Makes 0 to 11 characters. Taking one off the array's size leaves out its closing NUL, which
    // would cut the text short for sscanf.
    for (unsigned n = random() % 12; n > 0; --n) tail += alphabet[random() % (sizeof alphabet - 1)];
    SCOPED_TRACE(tail);
    const std::string text = "ByteCount::" + tail;
    unsigned int expected = 0;
    // At most 11 characters follow the key, so the magnitude stays below 2^32
    // except for ten-digit runs, which sscanf would wrap; skip those.
    std::size_t digits = 0, longest = 0;
    // Keeps the current run of digits and the longest so far: 12x345 counts 1, 2, 0, 1, 2, 3 and
    // leaves 3.
    for (char c : tail) longest = std::max(longest, digits = (c >= '0' && c <= '9') ? digits + 1 : 0);
    if (longest >= 10) continue;
    // sscanf returns 1 as soon as %u is converted; whether the line ends behind it match does not
    // change that.
    const bool isNumber = std::sscanf(text.c_str() + 11, "%u\r\n\r\n", &expected) == 1;
    StatusBlock status;
    const std::uint32_t got = getByteCount(Bytes(text), Size(text), "ByteCount::", status);
    EXPECT_EQ(status.code == 0, isNumber);
    if (isNumber) {
      EXPECT_EQ(got, expected);
    }
  }
}

TEST(GetByteCount, NullIsInvalid) {
  StatusBlock status;
  getByteCount(nullptr, 10, "ByteCount::", status);
  ExpectStatus(status, kInvalidParameter, 554);
}

// Serves the tables of both getLineValue and getValue. The failing rows expect an empty text,
// which shows that a failure stores no value.
struct ValueCase {
  const char* name;
  const char* image;
  const char* expected;
  std::int64_t code;
  std::uint64_t line;
};

constexpr ValueCase kLineValueCases[] = {
    {"value up to CR LF", "A::x\r\nKey::value\r\nB", "value", 0, 0},
    {"empty value", "Key::\r\n", "", 0, 0},
    {"the byte before LF is dropped as the CR", "Key::ab\n", "a", 0, 0},
    {"CR inside the value is kept", "Key::a\rb\r\n", "a\rb", 0, 0},
    {"key absent", "Other::1\r\n", "", kMissing, 160},
    {"key at the very end has no line end", "x Key::", "", kMissing, 190},
    {"no LF after the key", "Key::12\r", "", kMissing, 190},
    {"bare LF right after the key", "Key::\nmore\r\n", "", kMissing, 190},
    {"LF before the key does not count", "\nKey::1", "", kMissing, 190},
};

TEST(GetLineValue, TakesTheTextUpToTheLineEnd) {
  for (const ValueCase& row : kLineValueCases) {
    SCOPED_TRACE(row.name);
    const std::string image = row.image;
    std::string value;
    StatusBlock status;
    getLineValue(Bytes(image), Size(image), "Key::", value, status);
    EXPECT_EQ(value, row.expected);
    ExpectStatus(status, row.code, row.line);
  }
}

// Here only the pair CR LF ends the value, and a lone CR or LF belongs to it. Without the pair the
// value runs to the end of the image, which is no error. An absent key is reported with
// findString's line, 531.
constexpr ValueCase kValueCases[] = {
    {"value up to CR LF", "Key::value\r\nrest", "value", 0, 0},
    {"bare LF does not end it", "Key::a\nb\r\nc", "a\nb", 0, 0},
    {"runs to the end without CR LF", "Key::tail", "tail", 0, 0},
    {"a final CR alone is kept", "Key::tail\r", "tail\r", 0, 0},
    {"key absent", "Nope::1\r\n", "", kMissing, 531},
};

TEST(GetValue, TakesTheTextUpToTheNextCrLf) {
  for (const ValueCase& row : kValueCases) {
    SCOPED_TRACE(row.name);
    const std::string image = row.image;
    std::string value;
    StatusBlock status;
    getValue(Bytes(image), Size(image), "Key::", value, status);
    EXPECT_EQ(value, row.expected);
    ExpectStatus(status, row.code, row.line);
  }
}

TEST(ImageRoutines, NullImageReportsEachRoutinesLine) {
  std::string value;
  std::uint32_t offset = 0;
  // Each routine gets its own block, as a failed one would stop the next routine before it could
  // report.
  StatusBlock lineValue, plainValue, imageOffset, imageEnd;
  getLineValue(nullptr, 1, "K", value, lineValue);
  getValue(nullptr, 1, "K", value, plainValue);
  getImageOffset(nullptr, 1, offset, imageOffset);
  EXPECT_EQ(getImageEnd(nullptr, 1, imageEnd), 1U);
  ExpectStatus(lineValue, kInvalidParameter, 147);
  ExpectStatus(plainValue, kInvalidParameter, 266);
  ExpectStatus(imageOffset, kInvalidParameter, 319);
  ExpectStatus(imageEnd, kInvalidParameter, 414);
}

TEST(ImageRoutines, FirstSectionBoundsAndThePayloadThatReachesTheEnd) {
  // The header lines take 35 bytes and the payload 3, so the payload starts at 35 and ends at 38.
  // With the tail the image has 40 bytes.
  const std::string section = "HardwareTarget::T\r\nByteCount::3\r\n\r\nabc";
  const std::string withTail = section + "\r\n";
  std::uint32_t offset = 0;
  StatusBlock ok;
  getImageOffset(Bytes(withTail), Size(withTail), offset, ok);
  EXPECT_EQ(offset, section.size() - 3);
  EXPECT_EQ(getImageEnd(Bytes(withTail), Size(withTail), ok), section.size());
  ExpectStatus(ok, 0, 0);

  StatusBlock offsetAtEnd, endAtEnd;
  getImageOffset(Bytes(section), Size(section), offset, offsetAtEnd);
  // 38 is both the payload's end and the value returned on failure, so only the status tells that
  // the section was refused.
  EXPECT_EQ(getImageEnd(Bytes(section), Size(section), endAtEnd), Size(section));
  ExpectStatus(offsetAtEnd, kMissing, 391);
  ExpectStatus(endAtEnd, kMissing, 485);
}

TEST(ImageRoutines, AFailedBlockStopsLaterRoutines) {
  const std::string image = "HardwareTarget::T\r\nByteCount::3\r\n\r\nabc\r\n";
  StatusBlock status;
  // This code and file belong to none of the routines, so overwriting them would show below.
  SetStatus(&status, -5, "earlier", "somewhere", 1);
  std::string value = "untouched";
  std::uint32_t offset = 99;
  getValue(Bytes(image), Size(image), "HardwareTarget::", value, status);
  getLineValue(Bytes(image), Size(image), "HardwareTarget::", value, status);
  getImageOffset(Bytes(image), Size(image), offset, status);
  // The text is present at offset 35, so returning the image size shows that the failed block
  // stopped the search.
  EXPECT_EQ(findString(Bytes(image), Size(image), 0, "abc", status), Size(image));
  EXPECT_EQ(value, "untouched");
  EXPECT_EQ(offset, 99U);
  EXPECT_EQ(status.code, -5);
  EXPECT_STREQ(status.file, "somewhere");
}

}  // namespace
