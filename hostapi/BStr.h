// Host-side helpers for host strings, header-only so the host tool and tests need no
// plug-in library. Block layout: [u32 length][wchar_t chars...][0]; a BSTR points at
// the first character, and the whole block is freed with free().
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

#include "hostapi/HostTypes.h"

namespace hostapi {

inline std::uint32_t BStrLength(BSTR text) noexcept {
  if (text == nullptr) return 0;
  std::uint32_t length;
  std::memcpy(&length, reinterpret_cast<const char*>(text) - sizeof(length), sizeof(length));
  return length;
}

inline void FreeBStr(BSTR text) noexcept {
  if (text != nullptr) std::free(reinterpret_cast<char*>(text) - sizeof(std::uint32_t));
}

// Null gives null; throws std::bad_alloc when memory runs out or the text is too long.
inline BSTR AllocBStr(const wchar_t* text) {
  if (text == nullptr) return nullptr;
  const std::size_t length = std::wcslen(text);
  if (length > (0xFFFFFFFFu - 8u) / sizeof(wchar_t)) throw std::bad_alloc();
  char* block = static_cast<char*>(std::malloc(sizeof(std::uint32_t) + sizeof(wchar_t) * (length + 1)));
  if (block == nullptr) throw std::bad_alloc();
  const auto stored = static_cast<std::uint32_t>(length);
  std::memcpy(block, &stored, sizeof(stored));
  std::memcpy(block + sizeof(stored), text, sizeof(wchar_t) * (length + 1));
  return reinterpret_cast<BSTR>(block + sizeof(stored));
}

// Owns one host string, e.g. one returned through an out-parameter:
//   BStrHolder name; info->GetExpertName(name.put());
class BStrHolder {
 public:
  BStrHolder() = default;
  explicit BStrHolder(BSTR text) noexcept : text_(text) {}
  ~BStrHolder() { FreeBStr(text_); }
  BStrHolder(const BStrHolder&) = delete;
  BStrHolder& operator=(const BStrHolder&) = delete;
  BStrHolder(BStrHolder&& other) noexcept : text_(other.release()) {}
  BStrHolder& operator=(BStrHolder&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }

  BSTR get() const noexcept { return text_; }
  std::uint32_t length() const noexcept { return BStrLength(text_); }
  BSTR release() noexcept {
    BSTR text = text_;
    text_ = nullptr;
    return text;
  }
  void reset(BSTR text = nullptr) noexcept {
    BSTR old = text_;
    text_ = text;
    FreeBStr(old);
  }
  // Frees the current string first, so an out-parameter never leaks.
  BSTR* put() noexcept {
    reset();
    return &text_;
  }

 private:
  BSTR text_ = nullptr;
};

}  // namespace hostapi
