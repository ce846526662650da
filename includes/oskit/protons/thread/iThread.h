// The code a platform thread executes.
#pragma once

#include "includes/oskit/protons/thread/PlatformNamespace.h"

namespace nQxControllerSysApiExpert_16_2::nOSKIT000 {

class iThread {
 public:
  virtual ~iThread() = default;
  virtual void run() = 0;

 protected:
  iThread() = default;
  iThread(const iThread&) = default;
  iThread& operator=(const iThread&) = default;
};

}  // namespace nQxControllerSysApiExpert_16_2::nOSKIT000
