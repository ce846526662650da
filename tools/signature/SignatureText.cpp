/*
 * Splits short texts into lines, checks the leading comment and decodes base64 fields for the key
 * and signature parsers. Each function raises SignatureFormatError, with the caller's name for the
 * file or field put in front of the message.
 */
#include "tools/signature/SignatureText.h"

#include <sodium.h>

#include <string>

#include "tools/signature/SignatureFormatError.h"

namespace qxsignature {

// The returned views point into text, so its bytes must outlive them.
std::vector<std::string_view> SplitLines(std::string_view text, std::size_t maxLines, std::size_t maxLineLength,
                                         const char* what) {
  // A NUL would end the text early for C-string readers of the same file.
  if (text.find('\0') != std::string_view::npos) throw SignatureFormatError(std::string(what) + " holds a NUL byte");
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A final "\n" leaves nothing to split, so "a\n" gives one line, not two.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Takes off one "\r" at most, before the length is measured, so both line endings have the
    // same limit.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > maxLineLength) {
      throw SignatureFormatError(std::string(what) + " has a line longer than " + std::to_string(maxLineLength) +
                                 " bytes");
    }
    // Extra lines are tolerated only while empty: with maxLines 2, "a\nb\n\n" gives two lines, but
    // "a\n\nb" raises because the empty line in the middle counts.
    if (lines.size() == maxLines) {
      if (!line.empty()) throw SignatureFormatError(std::string(what) + " has more than " +
                                                    std::to_string(maxLines) + " lines");
      continue;
    }
    lines.push_back(line);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

void RequireUntrustedComment(std::string_view line, const char* what) {
  if (line.substr(0, kUntrustedCommentPrefix.size()) != kUntrustedCommentPrefix)
    throw SignatureFormatError(std::string(what) + " does not begin with \"untrusted comment: \"");
}

void DecodeBase64(std::string_view text, std::uint8_t* out, std::size_t size, const char* field) {
  std::size_t decoded = 0;
  // No end pointer: any character outside the alphabet fails the whole field.
  const int result = sodium_base642bin(out, size, text.data(), text.size(), nullptr, &decoded, nullptr,
                                       sodium_base64_VARIANT_ORIGINAL);
  // Decoding fails by itself when the bytes would not fit into size; comparing decoded also
  // catches a field that is too short, which would leave the end of out unwritten.
  if (result != 0 || decoded != size)
    throw SignatureFormatError(std::string(field) + " is not the base64 of " + std::to_string(size) + " bytes");
}

}  // namespace qxsignature
