/*
 * Puts a flag-setting SIGINT handler in place for the guard's lifetime; TakeInterrupt reads and
 * clears the flag.
 */
#include "tools/qxhost/KeepRunningOnInterrupt.h"

namespace qxhost {

namespace {

// A handler may portably write only such a type.
volatile sig_atomic_t gInterrupts = 0;

void CountInterrupt(int) { gInterrupts = 1; }

}  // namespace

KeepRunningOnInterrupt::KeepRunningOnInterrupt() {
  // Cleared before the handler goes in, so an earlier guard's interrupt is not reported.
  gInterrupts = 0;
  struct sigaction action {};
  action.sa_handler = CountInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // the polling pause simply goes on
  sigaction(SIGINT, &action, &previous_);
}

KeepRunningOnInterrupt::~KeepRunningOnInterrupt() { sigaction(SIGINT, &previous_, nullptr); }

bool KeepRunningOnInterrupt::TakeInterrupt() {
  if (gInterrupts == 0) return false;
  gInterrupts = 0;
  return true;
}

}  // namespace qxhost
