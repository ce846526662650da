/*
 * Converts a fixed-point time to a 64-bit count of some unit. ScaleOf turns the unit into a factor
 * or a divisor, Multiply or Divide gives the exact result as a floor and a remainder, and Round
 * settles the remainder by the requested mode. The 64-bit range is checked only after rounding, so
 * the steps before it work in 128 bits.
 */
#include <limits>

#include "qx/util/AbsTime.h"

namespace qx::util {
namespace {

using Int128 = __int128;
using UInt128 = unsigned __int128;

// An error never replaces an earlier error; it does replace a warning or success.
void SetStatus(std::int32_t* status, std::int32_t code) {
  // The old status is read first, so the caller must initialise it; a negative value counts as an
  // error and stays.
  if (status != nullptr && *status >= 0) *status = code;
}

// The value as a count of 2^-64 s.
Int128 ToFixed(AbsTime t) {
  // The fraction adds upward even below zero: seconds = -1 with fraction = 2^63 means -0.5 s.
  const UInt128 bits = static_cast<UInt128>(static_cast<std::uint64_t>(t.seconds)) << 64 | t.fraction;
  return static_cast<Int128>(bits);
}

// A scaled value split into its floor and the part beyond it: remainder / (2 * half).
struct Split {
  Int128 floor;
  UInt128 remainder;
  // Half the denominator, so Round can recognise a tie without knowing the scale.
  UInt128 half;
};

// The fraction's product carries its upper 64 bits into the whole units and leaves the lower 64 as
// the remainder. For -0.5 s in milliseconds, -1 * 1000 plus a carry of 500 gives -500, remainder
// 0. With factors up to 10^18, below 2^60, the sums stay within 128 bits.
Split Multiply(AbsTime t, std::uint64_t factor) {
  const UInt128 fractionProduct = static_cast<UInt128>(t.fraction) * factor;
  const Int128 whole =
      static_cast<Int128>(t.seconds) * static_cast<Int128>(factor) + static_cast<Int128>(fractionProduct >> 64);
  return {whole, fractionProduct & 0xFFFFFFFFFFFFFFFFull, UInt128{1} << 63};
}

Split Divide(AbsTime t, std::uint64_t divisor) {
  const Int128 denominator = static_cast<Int128>(divisor) << 64;
  const Int128 value = ToFixed(t);
  Int128 quotient = value / denominator;
  Int128 remainder = value % denominator;
  // Division truncates toward zero, so a negative remainder is moved up to get the floor. For -90
  // s in minutes, quotient -1 and remainder -30 become -2 and 30.
  if (remainder < 0) {
    remainder += denominator;
    --quotient;
  }
  return {quotient, static_cast<UInt128>(remainder), static_cast<UInt128>(denominator / 2)};
}

bool ScaleOf(TimeUnit unit, std::uint64_t& factor, std::uint64_t& divisor) {
  factor = 1;
  divisor = 1;
  switch (unit) {
    case TimeUnit::Attoseconds:
      factor = 1000000000000000000ull;
      return true;
    case TimeUnit::Femtoseconds:
      factor = 1000000000000000ull;
      return true;
    case TimeUnit::Picoseconds:
      factor = 1000000000000ull;
      return true;
    case TimeUnit::Nanoseconds:
      factor = 1000000000ull;
      return true;
    case TimeUnit::HundredNanoseconds:
      factor = 10000000ull;
      return true;
    case TimeUnit::Microseconds:
      factor = 1000000ull;
      return true;
    case TimeUnit::Milliseconds:
      factor = 1000ull;
      return true;
    case TimeUnit::Seconds:
      return true;
    case TimeUnit::Minutes:
      divisor = 60;
      return true;
    case TimeUnit::Hours:
      divisor = 3600;
      return true;
    case TimeUnit::Days:
      divisor = 86400;
      return true;
  }
  return false;
}

// An enum variable can hold a number that is no enumerator, so the mode is checked before any
// arithmetic.
bool IsKnown(Rounding rounding) {
  switch (rounding) {
    case Rounding::ToNearestEven:
    case Rounding::TowardZero:
    case Rounding::TowardPositive:
    case Rounding::TowardNegative:
      return true;
  }
  return false;
}

Int128 Round(const Split& s, Rounding rounding) {
  const bool exact = s.remainder == 0;
  switch (rounding) {
    case Rounding::TowardNegative:
      return s.floor;
    case Rounding::TowardPositive:
      return exact ? s.floor : s.floor + 1;
    case Rounding::TowardZero:
      // Below zero the floor is one step further from zero than the value.
      return (s.floor >= 0 || exact) ? s.floor : s.floor + 1;
    case Rounding::ToNearestEven:
      if (s.remainder > s.half) return s.floor + 1;
      if (s.remainder < s.half) return s.floor;
      // A tie goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -1.5, with floor -2, gives
      // -2.
      return (s.floor & 1) == 0 ? s.floor : s.floor + 1;
  }
  return s.floor;
}

}  // namespace

std::int64_t AbsTimeToUnits(AbsTime t, TimeUnit unit, Rounding rounding, std::int32_t* status) {
  std::uint64_t factor;
  std::uint64_t divisor;
  if (!ScaleOf(unit, factor, divisor) || !IsKnown(rounding)) {
    SetStatus(status, kAbsTimeInvalidArgument);
    return 0;
  }
  const Split split = divisor == 1 ? Multiply(t, factor) : Divide(t, divisor);
  const Int128 result = Round(split, rounding);
  // Small units overflow early: 10 s is 10^19 attoseconds, above the 64-bit maximum of about 9.22
  // * 10^18.
  if (result > std::numeric_limits<std::int64_t>::max() || result < std::numeric_limits<std::int64_t>::min()) {
    SetStatus(status, kAbsTimeOverflow);
    return 0;
  }
  return static_cast<std::int64_t>(result);
}

}  // namespace qx::util
