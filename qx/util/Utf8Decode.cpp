// UTF-8 to UTF-32, one sequence at a time.
#include "qx/util/Exception.h"
#include "qx/util/Utf8.h"

namespace qx::util {
namespace {

bool IsContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// Decodes the sequence at `p` (p < e) and returns the position after it.
// Truncated sequences and broken rules raise InvalidSequence.
const char* DecodeOne(const char* p, const char* e, char32_t& value) {
  const auto b0 = static_cast<unsigned char>(*p);
  std::size_t length;
  char32_t v;
  unsigned char minSecond = 0x80;
  if (b0 <= 0x7F) {
    value = b0;
    return p + 1;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    v = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    v = b0 & 0x0F;
    if (b0 == 0xE0) minSecond = 0xA0;
  } else if (b0 >= 0xF0 && b0 <= 0xF7) {
    length = 4;
    v = b0 & 0x07;
    if (b0 == 0xF0) minSecond = 0x90;
  } else {
    // 0x80-0xC1 and the obsolete five- and six-byte leads 0xF8-0xFF.
    QX_UTIL_THROW(exception::InvalidSequence);
  }
  if (static_cast<std::size_t>(e - p) < length) QX_UTIL_THROW(exception::InvalidSequence);
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(p[i]);
    if (!IsContinuation(b) || (i == 1 && b < minSecond)) QX_UTIL_THROW(exception::InvalidSequence);
    v = v << 6 | (b & 0x3F);
  }
  value = v;
  return p + length;
}

}  // namespace

std::size_t Utf8ToWideLength(const char* b, const char* e) {
  if (b == nullptr || e == nullptr || b >= e) return 0;
  std::size_t count = 0;
  char32_t ignored;
  for (const char* p = b; p != e; ++count) p = DecodeOne(p, e, ignored);
  return count;
}

void Utf8ToWide(const char* b, const char* e, wchar_t* out, wchar_t* outEnd) {
  if (out == nullptr || out > outEnd) QX_UTIL_THROW(exception::InvalidArgument);
  if (b == nullptr || e == nullptr) return;
  const char* p = b;
  while (p < e && out < outEnd) {
    char32_t value;
    p = DecodeOne(p, e, value);
    *out++ = static_cast<wchar_t>(value);
  }
  if (p < e) QX_UTIL_THROW(exception::BufferOverflow);
}

}  // namespace qx::util
