// Bounded integer parsing in radix 2 to 36.
#pragma once

#include <cstddef>
#include <type_traits>

#include "qx/util/Exception.h"

namespace qx::util {

namespace detail {
constexpr int DigitValue(char c) {
  return (c >= '0' && c <= '9')   ? c - '0'
         : (c >= 'a' && c <= 'z') ? c - 'a' + 10
         : (c >= 'A' && c <= 'Z') ? c - 'A' + 10
                                  : 99;
}
}  // namespace detail

// Parses the digits at the start of text[0, length) into T. With radix 10 a leading '-'
// negates the result and sets `negative`. A digit that overflows T raises UnableToConvert;
// no digit at all raises it when `throwOnFailure`, else gives 0. A radix outside 2..36
// raises InvalidArgument.
template <class T>
T StringToInteger(const char* text, std::size_t length, int radix, bool& negative, bool throwOnFailure) {
  static_assert(std::is_integral_v<T>, "integers only");
  if (radix < 2 || radix > 36) QX_UTIL_THROW(exception::InvalidArgument);
  negative = false;
  std::size_t i = 0;
  if (text == nullptr) length = 0;
  if (radix == 10 && i < length && text[i] == '-') {
    negative = true;
    ++i;
  }
  T value = 0;
  std::size_t digits = 0;
  for (; i < length; ++i, ++digits) {
    const int d = detail::DigitValue(text[i]);
    if (d >= radix) break;
    if (__builtin_mul_overflow(value, static_cast<T>(radix), &value) ||
        __builtin_add_overflow(value, static_cast<T>(d), &value))
      QX_UTIL_THROW(exception::UnableToConvert);
  }
  if (digits == 0) {
    negative = false;
    if (throwOnFailure) QX_UTIL_THROW(exception::UnableToConvert);
    return 0;
  }
  // Unsigned targets wrap like strtoul.
  if (negative) value = static_cast<T>(T{0} - value);
  return value;
}

}  // namespace qx::util
