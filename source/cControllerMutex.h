// A controller item's own lock: the platform's recursive priority-inheritance
// mutex, raising -52003 when it cannot be created instead of reporting it.
// Every item lock inherits priority on any kernel: a host thread of high
// priority waiting on the property lock must lift the driver call it waits for.
#pragma once

#include "includes/oskit/quarks/StatusBlock.h"
#include "includes/oskit/quarks/synchronization.h"

namespace nQxControllerSysApiExpert_16_2 {

class cControllerMutex : public nOSKIT000::tPlatformMutex {
 public:
  // The block is a by-value parameter so it outlives the base's construction.
  explicit cControllerMutex(StatusBlock status = StatusBlock());
};

}  // namespace nQxControllerSysApiExpert_16_2
