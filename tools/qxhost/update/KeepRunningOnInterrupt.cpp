/*
 * Holds signals off a firmware write with a handler that only stores the signal's number, which
 * the guard's methods later read and clear. That number and the handlers are process-wide, so a
 * second guard clears what the first has not yet taken.
 */
#include "tools/qxhost/update/KeepRunningOnInterrupt.h"

#include <string.h>

namespace qxhost {

namespace {

// One slot only: SIGINT followed by SIGTERM before a read leaves SIGTERM, and the two count as
// one.
volatile sig_atomic_t gReceived = 0;

void RememberSignal(int number) { gReceived = number; }

}  // namespace

KeepRunningOnInterrupt::KeepRunningOnInterrupt() {
  gReceived = 0;
  struct sigaction action {};
  action.sa_handler = RememberSignal;
  sigemptyset(&action.sa_mask);
  // Blocks the other held signals while one is handled, so the handlers do not nest.
  for (const int number : kSignals) sigaddset(&action.sa_mask, number);
  action.sa_flags = SA_RESTART;  // the polling pause simply goes on
  for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], &action, &previous_[i]);
}

KeepRunningOnInterrupt::~KeepRunningOnInterrupt() {
  for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], &previous_[i], nullptr);
}

bool KeepRunningOnInterrupt::TakeInterrupt() { return TakeSignal() != 0; }

int KeepRunningOnInterrupt::TakeSignal() {
  const int number = gReceived;
  gReceived = 0;
  return number;
}

std::string KeepRunningOnInterrupt::TakeFirstNote() {
  const int number = TakeSignal();
  // TakeSignal has already cleared the number, so later signals are used up here without a note.
  if (number == 0 || told_) return {};
  told_ = true;
  return HeldSignalNote(number);
}

std::string HeldSignalNote(int number) {
  // Null for a number without a name, which then prints as "SIG?".
  const char* name = sigabbrev_np(number);
  return std::string("qxhost: SIG") + (name != nullptr ? name : "?") +
         " received, but a firmware write cannot be stopped safely; qxhost goes on until the controller has "
         "finished, then reports the outcome. Do not power off.";
}

IgnoreBrokenPipe::IgnoreBrokenPipe() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, &previous_);
}

IgnoreBrokenPipe::~IgnoreBrokenPipe() { sigaction(SIGPIPE, &previous_, nullptr); }

}  // namespace qxhost
