// What a person sees while a firmware update runs. The plug-in reports no
// progress figure, so the display shows the phase, the elapsed time and a
// heartbeat, never a made-up percentage.
#pragma once

#include <chrono>
#include <string>

namespace qxhost {

enum class UpdatePhase { Beginning, Examining, Writing, Overdue, Finished };

// A controller write usually ends within this; past three times it the display
// says it is taking far longer than usual (it still cannot be stopped).
inline constexpr std::chrono::minutes kUsualWriteLength{5};
inline constexpr std::chrono::minutes kOverdueAfter = 3 * kUsualWriteLength;

// Writing, or Overdue once the write has run past kOverdueAfter.
UpdatePhase WritingPhase(std::chrono::steady_clock::duration elapsed);

// "0:07", "12:30", "1:02:03".
std::string ElapsedText(std::chrono::steady_clock::duration elapsed);

// One line per phase, for logs and pipes: what happens and what not to do.
std::string PhaseLine(UpdatePhase phase, std::chrono::steady_clock::duration elapsed);

// The animated terminal line (without carriage return): heartbeat character
// `tick` of | / - \, the phase, the elapsed time and the warning not to power off.
std::string HeartbeatLine(UpdatePhase phase, std::chrono::steady_clock::duration elapsed, unsigned tick);

}  // namespace qxhost
