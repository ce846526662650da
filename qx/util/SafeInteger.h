// 32-bit arithmetic that raises instead of wrapping.
#pragma once

#include <cstdint>
#include <type_traits>

#include "qx/util/Exception.h"

namespace qx::util {

template <class T>
constexpr bool kIsInt32 = std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::int32_t>;

// a + b; raises OutOfRange on overflow.
template <class T>
T SafeAdd(T a, T b) {
  static_assert(kIsInt32<T>, "32-bit integers only");
  T result;
  if (__builtin_add_overflow(a, b, &result)) QX_UTIL_THROW(exception::OutOfRange);
  return result;
}

// a * b; raises OutOfRange on overflow.
template <class T>
T SafeMultiply(T a, T b) {
  static_assert(kIsInt32<T>, "32-bit integers only");
  T result;
  if (__builtin_mul_overflow(a, b, &result)) QX_UTIL_THROW(exception::OutOfRange);
  return result;
}

}  // namespace qx::util
