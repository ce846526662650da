// Local broken-down time to AbsTime.
#include <ctime>

#include "qx/util/AbsTime.h"
#include "qx/util/Exception.h"
#include "qx/util/RaiseSiteLines.h"

namespace qx::util {

AbsTime LocalTimeToAbsTime(const struct tm& local) {
  struct tm copy = local;  // mktime normalises its argument
  const std::time_t when = std::mktime(&copy);
  // mktime reports failure as -1, so one test covers failure and every time up to and including
  // the 1970 epoch itself.
  if (when < 1) QX_UTIL_THROW_AT(exception::OutOfRange, qxline::time::kLocalToAbsTime);
  std::int64_t seconds;
  if (__builtin_add_overflow(static_cast<std::int64_t>(when), kAbsTimeUnixEpochOffset, &seconds))
    QX_UTIL_THROW_AT(exception::OutOfRange, qxline::time::kLocalToAbsTime);
  // struct tm carries whole seconds only, hence the zero fraction.
  return AbsTime{0, seconds};
}

}  // namespace qx::util
