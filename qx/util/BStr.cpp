/*
 * Creates, measures and frees length-prefixed host strings. Callers hold a pointer to the first
 * character, and BlockOf steps back over the prefix to reach the length and the address malloc
 * returned. FreeBStr and BStrLength therefore need a pointer to the start of such a string, not
 * into its middle. Every allocation here ends in AllocBStrLen, which enforces the size limits.
 */
#include "qx/util/BStr.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

#include "qx/util/Exception.h"
#include "qx/util/Utf8.h"

namespace qx::util {
namespace {

constexpr std::size_t kPrefix = sizeof(std::uint32_t);

char* BlockOf(CqxBStr text) { return reinterpret_cast<char*>(text) - kPrefix; }

}  // namespace

CqxBStr AllocBStr(const wchar_t* text) {
  if (text == nullptr) return nullptr;
  const std::size_t length = std::wcslen(text);
  // Checked before the cast below, which would otherwise cut a longer length down to its low 32
  // bits.
  if (length > 0xFFFFFFFFu) QX_UTIL_THROW(exception::OutOfRange);
  return AllocBStrLen(text, static_cast<std::uint32_t>(length));
}

CqxBStr AllocBStrLen(const wchar_t* text, std::uint32_t length) {
  if (length == 0xFFFFFFFFu) QX_UTIL_THROW(exception::OutOfRange);
  // The whole block, prefix and terminator included, must be addressable in 32 bits.
  const std::uint64_t bytes = kPrefix + sizeof(wchar_t) * (std::uint64_t{length} + 1);
  if (bytes > 0xFFFFFFFFu) QX_UTIL_THROW(exception::OutOfRange);
  char* block = static_cast<char*>(std::malloc(static_cast<std::size_t>(bytes)));
  if (block == nullptr) throw std::bad_alloc();
  // The prefix counts characters, not bytes, and leaves out the terminator.
  std::memcpy(block, &length, kPrefix);
  auto* chars = reinterpret_cast<wchar_t*>(block + kPrefix);
  // Without text the caller fills the characters; zero them so the string is never unterminated.
  if (text != nullptr)
    std::memcpy(chars, text, sizeof(wchar_t) * length);
  else
    std::memset(chars, 0, sizeof(wchar_t) * length);
  chars[length] = 0;
  return chars;
}

void FreeBStr(CqxBStr text) noexcept {
  if (text != nullptr) std::free(BlockOf(text));
}

std::uint32_t BStrLength(CqxBStr text) noexcept {
  if (text == nullptr) return 0;
  std::uint32_t length;
  std::memcpy(&length, BlockOf(text), kPrefix);
  return length;
}

// AllocBStr measures with wcslen, so the result ends at the first null character of the converted
// text.
CqxBStr AllocBStrFromUtf8(const std::string& utf8) { return AllocBStr(ToWide(utf8).c_str()); }

}  // namespace qx::util
