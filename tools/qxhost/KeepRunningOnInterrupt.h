// While the controller is being written, Ctrl-C must not end qxhost: the write
// cannot be stopped, and leaving would only hide its outcome. The guard catches
// SIGINT, counts it, and restores the previous handler when it ends.
#pragma once

#include <signal.h>

namespace qxhost {

class KeepRunningOnInterrupt {
 public:
  KeepRunningOnInterrupt();
  ~KeepRunningOnInterrupt();

  KeepRunningOnInterrupt(const KeepRunningOnInterrupt&) = delete;
  KeepRunningOnInterrupt& operator=(const KeepRunningOnInterrupt&) = delete;

  // True once for every interrupt received since the last call.
  bool TakeInterrupt();

 private:
  struct sigaction previous_ {};
};

}  // namespace qxhost
