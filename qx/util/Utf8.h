// Conversions between the host's wide text (UTF-32 wchar_t) and UTF-8.
#pragma once

#include <cstddef>
#include <string>

namespace qx::util {

// Characters [b, e) decodes to; raises InvalidSequence on a broken or truncated sequence.
std::size_t Utf8ToWideLength(const char* b, const char* e);
// Decodes [b, e) into [out, outEnd); raises InvalidArgument, InvalidSequence or BufferOverflow.
void Utf8ToWide(const char* b, const char* e, wchar_t* out, wchar_t* outEnd);

// Bytes the zero-terminated text encodes to (null gives 0).
std::size_t WideToUtf8Length(const wchar_t* text);
// Encodes [b, e) into [out, outEnd) and returns the bytes written; raises InvalidArgument or BufferOverflow.
std::size_t WideToUtf8(const wchar_t* b, const wchar_t* e, char* out, char* outEnd);

// Length to convert of UTF-8 text of `size` bytes so that at most `limit` bytes are taken
// and the cut never splits a sequence.
std::size_t ClipUtf8Length(const char* data, std::size_t size, std::size_t limit);
// The host's limit: at most 0xFFFFFFFF bytes.
std::size_t ClipForWide(const std::string& utf8);

// Zero-terminated wide text to UTF-8; null gives "".
std::string ToUtf8(const wchar_t* text);
// UTF-8 to wide text, clipped first.
std::wstring ToWide(const std::string& utf8);

}  // namespace qx::util
