// Local broken-down time to AbsTime.
#include <ctime>

#include "qx/util/AbsTime.h"
#include "qx/util/Exception.h"

namespace qx::util {
namespace {

constexpr std::uint32_t kRaiseLine = 44;

}  // namespace

AbsTime LocalTimeToAbsTime(const struct tm& local) {
  struct tm copy = local;  // mktime normalises its argument
  const std::time_t when = std::mktime(&copy);
  if (when < 1) QX_UTIL_THROW_AT(exception::OutOfRange, kRaiseLine);
  std::int64_t seconds;
  if (__builtin_add_overflow(static_cast<std::int64_t>(when), kAbsTimeUnixEpochOffset, &seconds))
    QX_UTIL_THROW_AT(exception::OutOfRange, kRaiseLine);
  return AbsTime{0, seconds};
}

}  // namespace qx::util
