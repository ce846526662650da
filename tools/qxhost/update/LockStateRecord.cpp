/*
 * Writes the state to the lock's record and reports the first failure only; later states are still
 * attempted, so the record can catch up.
 */
#include "tools/qxhost/update/LockStateRecord.h"

#include <cstring>

namespace qxhost {

void LockStateRecord::Set(std::int32_t state, ProgressDisplay& display) {
  const int written = lock_.SetState(state);
  // A failure comes back as a negative errno, hence the sign change for strerror below.
  if (written == 0 || told_) return;
  told_ = true;
  display.EndLine();
  output_.Note("qxhost's own record " + UpdateLockPath() + " could not be rewritten (" + std::strerror(-written) +
               "); qxhost still holds its update lock and goes on until the controller has finished. The record "
               "may show an older state meanwhile.");
}

}  // namespace qxhost
