/*
 * Turns a firmware version text into one 32-bit number by reading it from left to right. The small
 * readers share the position `at`: each takes its own part and moves it on, and the first that
 * fails ends the parse. The most significant part lands in the highest bits, so comparing two
 * packed numbers compares the versions.
 */
#include "source/features/firmware/FirmwareVersion.h"

#include <string_view>

namespace nQxControllerSysApiExpert_16_2 {

namespace {

// The widths of the packed fields: 8, 4, 4, 2 (the phase) and 14 bits.
constexpr std::uint32_t kMajorLimit = 255;
constexpr std::uint32_t kMinorLimit = 15;
constexpr std::uint32_t kUpdateLimit = 15;
constexpr std::uint32_t kBuildLimit = 16383;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One number of a version text: "0" alone, or 1-9 followed by digits.
bool ReadVersionNumber(const std::string& text, std::size_t& at, std::uint32_t limit, std::uint32_t& value) {
  if (at >= text.size() || !IsDigit(text[at])) return false;
  if (text[at] == '0') {
    ++at;
    value = 0;
    // A second digit after the zero is refused, so "01" fails while "0." passes.
    return at >= text.size() || !IsDigit(text[at]);
  }
  std::uint32_t v = 0;
  while (at < text.size() && IsDigit(text[at])) {
    v = v * 10 + static_cast<std::uint32_t>(text[at] - '0');
    if (v > limit) return false;  // checked per digit, so v never overflows
    ++at;
  }
  value = v;
  return true;
}

bool ReadSeparator(const std::string& text, std::size_t& at) {
  if (at >= text.size() || text[at] != '.') return false;
  ++at;
  return true;
}

bool ReadPhase(const std::string& text, std::size_t& at, std::uint32_t& phase) {
  if (at >= text.size()) return false;
  constexpr std::string_view kPhases = "dabf";  // ordered: development < alpha < beta < final
  // The letter's index is its value: 'd' gives 0 and 'f' gives 3, and upper case is refused.
  const std::size_t found = kPhases.find(text[at]);
  if (found == std::string_view::npos) return false;
  phase = static_cast<std::uint32_t>(found);
  ++at;
  return true;
}

}  // namespace

bool ParseFirmwareVersion(const std::string& text, std::uint32_t& packed) {
  std::size_t at = 0;
  std::uint32_t major = 0, minor = 0, update = 0, phase = 0, build = 0;
  const bool ok = ReadVersionNumber(text, at, kMajorLimit, major) && ReadSeparator(text, at) &&
                  ReadVersionNumber(text, at, kMinorLimit, minor) && ReadSeparator(text, at) &&
                  ReadVersionNumber(text, at, kUpdateLimit, update) && ReadPhase(text, at, phase) &&
                  ReadVersionNumber(text, at, kBuildLimit, build);
  if (!ok) return false;
  // The limits keep each field inside its own bits. "2.1.0f5" gives 2 << 24, 1 << 20, 3 << 14 and
  // 5, together 0x0210C005.
  packed = major << 24 | minor << 20 | update << 16 | phase << 14 | build;
  return true;
}

}  // namespace nQxControllerSysApiExpert_16_2
