// Holds a CqxCS for one scope.
#pragma once

#include "qx/util/CqxCS.h"

namespace Kodex {

class CqxCSLock {
 public:
  explicit CqxCSLock(CqxCS& cs) : cs_(cs) { cs_.Lock(0xFFFFFFFFu); }
  ~CqxCSLock() { cs_.Unlock(); }
  CqxCSLock(const CqxCSLock&) = delete;
  CqxCSLock& operator=(const CqxCSLock&) = delete;

 private:
  CqxCS& cs_;
};

}  // namespace Kodex
