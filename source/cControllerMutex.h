// A controller item's own lock: the platform's recursive priority-inheritance
// mutex, raising -52003 when it cannot be created instead of reporting it.
#pragma once

#include "includes/oskit/quarks/StatusBlock.h"
#include "includes/oskit/quarks/synchronization.h"

namespace nQxControllerSysApiExpert_16_2 {

enum class tInheritance {
  kAlways,
  // Every property request contends on the property lock, and the kernel hands a
  // contended inheritance mutex to each sleeping waiter in turn: a kernel round
  // trip per request, so throughput collapses. Like the plug-in's other recursive
  // locks, this one inherits priority only on a real-time kernel, where the bound
  // on waiting is what matters.
  kOnRealtimeKernel,
};

class cControllerMutex : public nOSKIT000::tPlatformMutex {
 public:
  // The block is a by-value parameter so it outlives the base's construction.
  explicit cControllerMutex(tInheritance inheritance = tInheritance::kAlways, StatusBlock status = StatusBlock());
};

}  // namespace nQxControllerSysApiExpert_16_2
