// Texts from a file shown in a report: a hostile file may make them long, and
// a report that repeats them must stay readable and small.
#pragma once

#include <cstddef>
#include <string>

namespace qxtools {

constexpr std::size_t kDisplayedTextLimit = 160;

// The text itself when it is short enough; otherwise its first bytes, "...",
// and how many bytes were left out.
std::string CutForDisplay(const std::string& text, std::size_t limit = kDisplayedTextLimit);

}  // namespace qxtools
