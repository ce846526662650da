// Shows an update's phases: on a terminal one animated line redrawn at every
// poll, elsewhere one line per phase change, so logs stay readable.
#pragma once

#include <chrono>
#include <ostream>

#include "tools/qxhost/output/UpdateProgress.h"

namespace qxhost {

class ProgressDisplay {
 public:
  ProgressDisplay(std::ostream& out, bool animated) : out_(out), animated_(animated) {}
  // Leaves the terminal on a fresh line.
  ~ProgressDisplay() { EndLine(); }

  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  // Called at every poll; prints only what changed.
  void Show(UpdatePhase phase, std::chrono::steady_clock::duration elapsed);
  // A line of its own (an interrupt note, say) without garbling the animation.
  void Interject(const std::string& line);
  // Ends the animated line so that results start on a line of their own.
  void EndLine();

 private:
  std::ostream& out_;
  bool animated_;
  bool lineOpen_ = false;
  bool shownAny_ = false;
  UpdatePhase shown_ = UpdatePhase::Beginning;
  unsigned tick_ = 0;
};

}  // namespace qxhost
