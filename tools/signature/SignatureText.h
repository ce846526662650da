// The line and base64 layer that key files and signature files share. Both are
// short: every bound here is far above what the signing tool writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qxsignature {

constexpr std::string_view kUntrustedCommentPrefix = "untrusted comment: ";
constexpr std::size_t kMaxUntrustedComment = 1024;

// The text's lines without their "\n" or "\r\n"; an empty last line is left
// out. Raises SignatureFormatError for a NUL byte, a longer text or line than
// allowed, or more than maxLines lines (trailing empty lines excepted).
std::vector<std::string_view> SplitLines(std::string_view text, std::size_t maxLines, std::size_t maxLineLength,
                                         const char* what);

// Checks the "untrusted comment: " line that starts both files.
void RequireUntrustedComment(std::string_view line, const char* what);

// Decodes padded standard base64 into exactly size bytes, or raises
// SignatureFormatError naming the field.
void DecodeBase64(std::string_view text, std::uint8_t* out, std::size_t size, const char* field);

}  // namespace qxsignature
