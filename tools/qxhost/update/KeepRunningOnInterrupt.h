// While the controller is being written, no signal a person or the system sends
// to stop a program (SIGINT, SIGTERM, SIGHUP, SIGQUIT) may end qxhost: the write
// cannot be stopped, and leaving would only hide its outcome. The guard catches
// them, remembers which came, and restores the previous handlers when it ends.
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
  // The signal received since the last call (0: none).
  int TakeSignal();

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  struct sigaction previous_[4]{};
};

// A closed terminal or pipe must not end an update that has begun: SIGPIPE is
// ignored while the guard lives, so a write to it fails with EPIPE instead.
class IgnoreBrokenPipe {
 public:
  IgnoreBrokenPipe();
  ~IgnoreBrokenPipe();
  IgnoreBrokenPipe(const IgnoreBrokenPipe&) = delete;
  IgnoreBrokenPipe& operator=(const IgnoreBrokenPipe&) = delete;

 private:
  struct sigaction previous_ {};
};

}  // namespace qxhost
