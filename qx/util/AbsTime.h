// Absolute time: signed 128-bit fixed-point seconds since 1904-01-01 00:00:00 UTC.
#pragma once

#include <cstdint>
#include <ctime>

namespace qx::util {

// Same layout as the host timestamp: fraction (2^-64 s) first, then whole seconds.
struct AbsTime {
  std::uint64_t fraction;
  std::int64_t seconds;
};
static_assert(sizeof(AbsTime) == 16, "AbsTime is 16 bytes");

constexpr AbsTime kAbsTimeMax{0xFFFFFFFFFFFFFFFFull, INT64_MAX};
constexpr AbsTime kAbsTimeMin{0, INT64_MIN};

// Seconds from 1904-01-01 to 1970-01-01.
constexpr std::int64_t kAbsTimeUnixEpochOffset = 2082844800;

enum class TimeUnit : std::int32_t {
  Attoseconds,
  Femtoseconds,
  Picoseconds,
  Nanoseconds,
  HundredNanoseconds,
  Microseconds,
  Milliseconds,
  Seconds,
  Minutes,
  Hours,
  Days,
};

enum class Rounding : std::int32_t {
  ToNearestEven = 1,
  TowardZero = 2,
  TowardPositive = 3,
  TowardNegative = 4,
};

// Statuses of AbsTimeToUnits.
constexpr std::int32_t kAbsTimeInvalidArgument = -50003;
constexpr std::int32_t kAbsTimeOverflow = -50175;

// `t` in whole `unit`s. An unknown unit or rounding, or a result outside 64 bits, is
// reported in *status unless it already holds an error (status may be null).
std::int64_t AbsTimeToUnits(AbsTime t, TimeUnit unit, Rounding rounding, std::int32_t* status);

// Local broken-down time; raises OutOfRange when the time cannot be represented.
struct tm AbsTimeToLocalTime(AbsTime t, bool roundToNearest);
// Raises OutOfRange when mktime gives a result below 1.
AbsTime LocalTimeToAbsTime(const struct tm& local);

}  // namespace qx::util
