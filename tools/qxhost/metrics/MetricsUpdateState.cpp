/*
 * Derives one item's update state from the lock and the reboot record. The order of the checks is
 * the precedence: an unreadable lock, then a running update, then a pending reboot, then idle.
 */
#include "tools/qxhost/metrics/MetricsUpdateState.h"

#include "tools/qxhost/session/UpdateState.h"

namespace qxhost {

namespace {

bool UpdateIsUnderWay(std::int32_t state) {
  return state == kStateTokenIssued || state == kStateExamining || state == kStateRunning ||
         state == kStateRebootRequired || state == kStateFailed;
}

}  // namespace

std::int32_t MachineUpdateState(const std::string& item, const UpdateLockView& lock, bool rebootPending) {
  if (lock.holding == LockHolding::kUnreadable) return kStateUnknown;
  // A record that names no item counts for every item. A self test's lock or a stale one does not
  // count, and falls through to the reboot check.
  const bool updating = lock.holding == LockHolding::kHeld && lock.described && lock.record.command == "update" &&
                        (lock.record.item.empty() || lock.record.item == item);
  // Until its first status the holder checks the file: it has not begun.
  if (updating) return UpdateIsUnderWay(lock.record.state) ? lock.record.state : kStateExamining;
  if (rebootPending) return kStateRebootRequired;
  return kStateIdle;
}

}  // namespace qxhost
