#include "tools/common/FileNameText.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace qxtools {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The length of the valid UTF-8 sequence at `at` and its code point; 0 when
// none starts there (stray, overlong, surrogate, beyond U+10FFFF or cut off).
std::size_t SequenceAt(const std::string& text, std::size_t at, char32_t& code) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  std::size_t length = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Calls take(valid, code, bytes) for each valid sequence and each stray byte in turn.
template <class Take>
void ForEachSequence(const std::string& name, Take take) {
  for (std::size_t at = 0; at < name.size();) {
    char32_t code = 0;
    const std::size_t length = SequenceAt(name, at, code);
    const std::size_t taken = length == 0 ? 1 : length;
    take(length != 0, code, std::string_view(name).substr(at, taken));
    at += taken;
  }
}

}  // namespace

std::string FileNameText(const std::string& name) {
  std::string shown;
  shown.reserve(name.size());
  ForEachSequence(name, [&](bool valid, char32_t code, std::string_view bytes) {
    if (!valid) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(static_cast<std::uint8_t>(bytes[0])));
      shown += escaped;
      return;
    }
    if (code == '\\') shown += '\\';
    shown += bytes;
  });
  return shown;
}

std::wstring FileNameWide(const std::string& name) {
  std::wstring wide;
  wide.reserve(name.size());
  ForEachSequence(name, [&](bool valid, char32_t code, std::string_view) {
    wide += static_cast<wchar_t>(valid ? code : kReplacement);
  });
  return wide;
}

}  // namespace qxtools
