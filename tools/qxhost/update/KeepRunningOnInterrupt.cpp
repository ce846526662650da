#include "tools/qxhost/update/KeepRunningOnInterrupt.h"

namespace qxhost {

namespace {

volatile sig_atomic_t gReceived = 0;

void RememberSignal(int number) { gReceived = number; }

}  // namespace

KeepRunningOnInterrupt::KeepRunningOnInterrupt() {
  gReceived = 0;
  struct sigaction action {};
  action.sa_handler = RememberSignal;
  sigemptyset(&action.sa_mask);
  for (const int number : kSignals) sigaddset(&action.sa_mask, number);
  action.sa_flags = SA_RESTART;  // the polling pause simply goes on
  for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &action, &previous_[i]);
}

KeepRunningOnInterrupt::~KeepRunningOnInterrupt() {
  for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &previous_[i], nullptr);
}

bool KeepRunningOnInterrupt::TakeInterrupt() { return TakeSignal() != 0; }

int KeepRunningOnInterrupt::TakeSignal() {
  const int number = gReceived;
  gReceived = 0;
  return number;
}

IgnoreBrokenPipe::IgnoreBrokenPipe() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, &previous_);
}

IgnoreBrokenPipe::~IgnoreBrokenPipe() { sigaction(SIGPIPE, &previous_, nullptr); }

}  // namespace qxhost
