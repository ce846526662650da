// Host strings: one malloc'd block [u32 length][wchar_t chars][0], handled as a pointer
// to the first character. The receiver frees it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "hostapi/HostTypes.h"

using CqxBStr = BSTR;

namespace qx::util {

// Null gives null; raises OutOfRange past the 32-bit limits, std::bad_alloc when memory runs out.
CqxBStr AllocBStr(const wchar_t* text);
// `length` characters of `text`; with null text the characters come zero-filled for the caller to write.
CqxBStr AllocBStrLen(const wchar_t* text, std::uint32_t length);
void FreeBStr(CqxBStr text) noexcept;
std::uint32_t BStrLength(CqxBStr text) noexcept;
CqxBStr AllocBStrFromUtf8(const std::string& utf8);

struct BStrDeleter {
  void operator()(wchar_t* text) const noexcept { FreeBStr(text); }
};
// Owns one host string until it is handed over with release().
using BStrPtr = std::unique_ptr<wchar_t, BStrDeleter>;

}  // namespace qx::util
