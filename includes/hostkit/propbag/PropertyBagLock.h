// Holds a bag's own lock across a sequence of operations by this thread, so the
// sequence is one step for every other user of the bag.
#pragma once

#include "hostapi/ItqSysPropertyBag.h"
#include "includes/hostkit/ThrowIfFailed.h"

namespace hostkit {

class PropertyBagLock {
 public:
  // Raises hostkit::HResultException when the bag refuses the lock.
  explicit PropertyBagLock(ItqSysPropertyBag3* bag) : bag_(bag) { QX_THROW_IF_FAILED(bag_->Lock()); }
  PropertyBagLock(const PropertyBagLock&) = delete;
  PropertyBagLock& operator=(const PropertyBagLock&) = delete;
  // Only a thread that holds no lock is refused, and this one holds it.
  ~PropertyBagLock() { (void)bag_->Unlock(); }

 private:
  ItqSysPropertyBag3* bag_;
};

}  // namespace hostkit
