// Base of the controller item's worker threads: the code to run and the
// platform thread that runs it, in one object.
#pragma once

#include "includes/oskit/protons/thread/iThread.h"
#include "includes/oskit/protons/thread/tThreadController.h"

namespace nQxControllerSysApiExpert_16_2 {

class cControllerDeviceThread : public nOSKIT000::iThread, public nOSKIT000::tThreadController {
 public:
  cControllerDeviceThread() = default;
  // Does not join: the item joins before it destroys a worker.
  ~cControllerDeviceThread() override;

  void run() override;
};

}  // namespace nQxControllerSysApiExpert_16_2
