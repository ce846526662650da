#include "tools/qxhost/output/ProgressDisplay.h"

namespace qxhost {

void ProgressDisplay::Show(UpdatePhase phase, std::chrono::steady_clock::duration elapsed) {
  if (animated_ && phase != UpdatePhase::Finished) {
    // Carriage return and erase-to-end keep one line in place.
    out_ << "\r\033[K" << HeartbeatLine(phase, elapsed, tick_++) << std::flush;
    lineOpen_ = true;
    return;
  }
  if (shownAny_ && phase == shown_) return;
  EndLine();
  out_ << PhaseLine(phase, elapsed) << '\n' << std::flush;
  shown_ = phase;
  shownAny_ = true;
}

void ProgressDisplay::Interject(const std::string& line) {
  EndLine();
  out_ << line << '\n' << std::flush;
}

void ProgressDisplay::EndLine() {
  if (!lineOpen_) return;
  out_ << "\r\033[K" << std::flush;
  lineOpen_ = false;
}

}  // namespace qxhost
