// AbsTime to local broken-down time.
#include <ctime>

#include "qx/util/AbsTime.h"
#include "qx/util/Exception.h"
#include "qx/util/RaiseSiteLines.h"

namespace qx::util {

// Treats the time as one signed 128-bit number, seconds in the upper half and fraction in the
// lower. 1.5 seconds before 1970 becomes -1.5 and rounds toward zero to -1; truncating a positive
// t first would have given -2.
struct tm AbsTimeToLocalTime(AbsTime t, bool roundToNearest) {
  // Move to the 1970 epoch before rounding: toward-zero rounding depends on the sign there.
  const __int128 fixed =
      static_cast<__int128>(static_cast<unsigned __int128>(static_cast<std::uint64_t>(t.seconds)) << 64 | t.fraction);
  const __int128 offset = static_cast<__int128>(static_cast<unsigned __int128>(kAbsTimeUnixEpochOffset) << 64);
  __int128 shifted;
  if (__builtin_sub_overflow(fixed, offset, &shifted)) {
    QX_UTIL_THROW_AT(exception::OutOfRange, qxline::time::kAbsTimeToLocal);
  }
  // The upper half is the floor, so -1.5 splits into seconds -2 and a fraction of one half.
  const auto bits = static_cast<unsigned __int128>(shifted);
  const AbsTime unix{static_cast<std::uint64_t>(bits),
                     static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 64))};

  std::int32_t status = 0;
  const std::int64_t seconds =
      AbsTimeToUnits(unix, TimeUnit::Seconds, roundToNearest ? Rounding::ToNearestEven : Rounding::TowardZero, &status);
  struct tm local {};
  const std::time_t when = static_cast<std::time_t>(seconds);
  // A failed unit conversion and a year that struct tm cannot hold raise the same exception.
  if (status < 0 || localtime_r(&when, &local) == nullptr) {
    QX_UTIL_THROW_AT(exception::OutOfRange, qxline::time::kAbsTimeToLocal);
  }
  return local;
}

}  // namespace qx::util
