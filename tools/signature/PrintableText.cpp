/*
 * Makes text of unknown content showable on a line by walking it once and copying or escaping what
 * stands at each position. A sequence that is not well-formed UTF-8 is escaped one byte at a time,
 * so the walk resumes at the very next byte.
 */
#include "tools/signature/PrintableText.h"

#include <cstdint>
#include <cstdio>

namespace qxsignature {

namespace {

// The length of the well-formed UTF-8 sequence of two to four bytes at `at`; 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  // 0xC0 and 0xC1 are left out as leads because they could only spell ASCII in an overlong form.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // Only the second byte's range depends on the lead: after 0xE0 a value below 0xA0 would be
    // overlong, after 0xF4 one above 0x8F would pass U+10FFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must come before the reads below, which would otherwise run past the end of a cut-off
  // sequence.
  if (text.size() - at < length) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<std::uint8_t>(text[at]);
    // Doubling keeps the output unambiguous: a backslash typed before x1B shows as two, the byte
    // 0x1B as one.
    if (byte == '\\') {
      shown += "\\\\";
      ++at;
    } else if (byte >= 0x20 && byte < 0x7F) {
      shown += static_cast<char>(byte);
      ++at;
    } else if (const std::size_t length = byte >= 0x80 ? Utf8SequenceLength(text, at) : 0; length > 0) {
      shown.append(text.substr(at, length));
      at += length;
    } else {
      // Backslash, x, two hex digits and the terminating NUL.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
      ++at;
    }
  }
  return shown;
}

}  // namespace qxsignature
