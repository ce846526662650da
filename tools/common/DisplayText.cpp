/*
 * Cuts by bytes, not characters: with limit 160, a 200-byte text keeps 160 and ends in "... (40
 * more bytes)".
 */
#include "tools/common/DisplayText.h"

namespace qxtools {

std::string CutForDisplay(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  return text.substr(0, limit) + "... (" + std::to_string(text.size() - limit) + " more bytes)";
}

}  // namespace qxtools
