// The state the update lock's record shows while qxhost supervises a write. A
// record that cannot be rewritten is qxhost's own trouble: it is said once, and
// the write, the kernel lock and the outcome go on as if it had been written.
#pragma once

#include <cstdint>

#include "tools/qxhost/output/Output.h"
#include "tools/qxhost/output/ProgressDisplay.h"
#include "tools/qxhost/records/UpdateLock.h"

namespace qxhost {

class LockStateRecord {
 public:
  LockStateRecord(UpdateLock& lock, const Output& output) : lock_(lock), output_(output) {}

  void Set(std::int32_t state, ProgressDisplay& display);

 private:
  UpdateLock& lock_;
  const Output& output_;
  bool told_ = false;
};

}  // namespace qxhost
