// While the controller is being written and its outcome recorded, no signal a
// person or the system sends to stop a program (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGTSTP) may end or suspend qxhost: the write cannot be stopped, and leaving
// would only hide its outcome. The guard catches them, remembers which came, and
// restores the previous handlers when it ends.
#pragma once

#include <signal.h>

#include <string>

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
  // The note for a signal received since the last call, only for the first one
  // ever; empty otherwise.
  std::string TakeFirstNote();

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
  static constexpr int kCount = sizeof kSignals / sizeof kSignals[0];
  struct sigaction previous_[kCount]{};
  bool told_ = false;
};

// "qxhost: SIGTERM received, but a firmware write cannot be stopped safely; …"
std::string HeldSignalNote(int number);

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
