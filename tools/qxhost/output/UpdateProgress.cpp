#include "tools/qxhost/output/UpdateProgress.h"

#include <cstdio>

namespace qxhost {

namespace {

const char* PhaseText(UpdatePhase phase) {
  switch (phase) {
    case UpdatePhase::Beginning:
      return "beginning the update";
    case UpdatePhase::Examining:
      return "the plug-in examines the firmware file";
    case UpdatePhase::Writing:
      return "writing the firmware to the controller";
    case UpdatePhase::Overdue:
      return "still writing, far longer than usual; keep waiting";
    case UpdatePhase::Finished:
      return "the controller has finished";
  }
  return "";
}

}  // namespace

UpdatePhase WritingPhase(std::chrono::steady_clock::duration elapsed) {
  return elapsed >= kOverdueAfter ? UpdatePhase::Overdue : UpdatePhase::Writing;
}

std::string ElapsedText(std::chrono::steady_clock::duration elapsed) {
  using std::chrono::duration_cast;
  const long long total = elapsed.count() < 0 ? 0 : duration_cast<std::chrono::seconds>(elapsed).count();
  const long long hours = total / 3600;
  const long long minutes = (total / 60) % 60;
  const long long seconds = total % 60;
  char text[32];
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, seconds);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", minutes, seconds);
  }
  return text;
}

std::string PhaseLine(UpdatePhase phase, std::chrono::steady_clock::duration elapsed) {
  std::string line = std::string("phase:    ") + PhaseText(phase);
  switch (phase) {
    case UpdatePhase::Writing:
      line += "; do not power off";
      break;
    case UpdatePhase::Overdue:
      line += " (" + ElapsedText(elapsed) + "); do not power off";
      break;
    case UpdatePhase::Finished:
      line += " after " + ElapsedText(elapsed);
      break;
    default:
      break;
  }
  return line;
}

std::string HeartbeatLine(UpdatePhase phase, std::chrono::steady_clock::duration elapsed, unsigned tick) {
  static constexpr char kBeat[] = {'|', '/', '-', '\\'};
  return std::string("[") + kBeat[tick % sizeof kBeat] + "] " + PhaseText(phase) + "  " + ElapsedText(elapsed) +
         "  do not power off";
}

}  // namespace qxhost
