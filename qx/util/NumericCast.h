// Integer conversions that refuse to lose the value.
#pragma once

#include <type_traits>

#include "qx/util/Exception.h"

namespace qx::util {

// Raises OutOfRange when `value` does not fit into To.
template <class To, class From>
To NumericCast(From value) {
  static_assert(std::is_integral_v<To> && std::is_integral_v<From>, "integers only");
  To result{};
  if (__builtin_add_overflow(value, 0, &result)) QX_UTIL_THROW(exception::OutOfRange);
  return result;
}

}  // namespace qx::util
