// UTF-32 to UTF-8, including the five- and six-byte forms up to 0x7FFFFFFF.
#include <limits>

#include "qx/util/Exception.h"
#include "qx/util/Utf8.h"

namespace qx::util {
namespace {

// Bytes for one value; 1 for a value that is written as '?'.
std::size_t EncodedSize(std::uint32_t v) {
  if (v <= 0x7F) return 1;
  if (v <= 0x7FF) return 2;
  if (v <= 0xFFFF) return 3;
  if (v <= 0x1FFFFF) return 4;
  if (v <= 0x3FFFFFF) return 5;
  if (v <= 0x7FFFFFFF) return 6;
  return 1;
}

// Fills the continuation bytes from the last to the first, six bits each, so what remains of v
// fits beside the lead marker. For 0x20AC and size 3 it writes 0xAC, then 0x82, then 0xE0 | 2 =
// 0xE2.
void EncodeOne(std::uint32_t v, std::size_t size, char* out) {
  if (v > 0x7FFFFFFF) {
    *out = '?';
    return;
  }
  if (size == 1) {
    *out = static_cast<char>(v);
    return;
  }
  static constexpr unsigned char kLead[7] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
  for (std::size_t i = size - 1; i > 0; --i) {
    out[i] = static_cast<char>(0x80 | (v & 0x3F));
    v >>= 6;
  }
  out[0] = static_cast<char>(kLead[size] | v);
}

}  // namespace

std::size_t WideToUtf8Length(const wchar_t* text) {
  if (text == nullptr) return 0;
  std::size_t total = 0;
  for (; *text != 0; ++text) {
    const std::size_t size = EncodedSize(static_cast<std::uint32_t>(*text));
    // Stops before the sum would wrap, so the result is never a small wrong length.
    if (total > std::numeric_limits<std::size_t>::max() - size) break;
    total += size;
  }
  return total;
}

std::size_t WideToUtf8(const wchar_t* b, const wchar_t* e, char* out, char* outEnd) {
  if (out == nullptr || out > outEnd) QX_UTIL_THROW(exception::InvalidArgument);
  char* const start = out;
  const wchar_t* p = b;
  if (b == nullptr || e == nullptr) return 0;
  while (p < e && out < outEnd) {
    const auto v = static_cast<std::uint32_t>(*p);
    const std::size_t size = EncodedSize(v);
    // A sequence is written whole or not at all. Breaking here leaves p before e, which raises
    // BufferOverflow below, with the earlier sequences already in the buffer.
    if (static_cast<std::size_t>(outEnd - out) < size) break;
    EncodeOne(v, size, out);
    out += size;
    ++p;
  }
  // An exact fit ends with p at e and does not raise.
  if (p < e) QX_UTIL_THROW(exception::BufferOverflow);
  return static_cast<std::size_t>(out - start);
}

}  // namespace qx::util
