// The library's own strings: narrow and wide text with 32-bit length limits. The
// layout is shared with closed libraries that take these strings by reference:
// exactly three pointers (begin, end, end of capacity), the text always followed
// by a zero, an empty string still owning a one-character buffer, memory from the
// library allocator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "qx/util/Exception.h"
#include "qx/util/LibraryAllocator.h"
#include "qx/util/LocaleConversion.h"

namespace qx::util {

template <class S>
struct StringBaseLayout;

// C: the character type; O: the other side's character type (conversions); W: the wide type.
template <class C, class O, class W>
class StringBase {
 public:
  using value_type = C;

  StringBase() { Allocate(0); }
  // Null gives the empty string.
  StringBase(const C* text) { Assign(text, text ? std::char_traits<C>::length(text) : 0); }
  StringBase(const C* text, std::size_t length) { Assign(text, text ? length : 0); }
  explicit StringBase(const std::basic_string<C>& text) { Assign(text.data(), text.size()); }
  // From the other character type through the current locale (null gives empty).
  explicit StringBase(const O* other) {
    if (other == nullptr) {
      Allocate(0);
    } else {
      AssignConverted(other, other + std::char_traits<O>::length(other));
    }
  }

  StringBase(const StringBase& other) { Assign(other.begin_, other.size()); }
  // The source keeps a buffer of its own, so a moved-from string is still a valid empty one.
  StringBase(StringBase&& other) : StringBase() { swap(other); }
  StringBase& operator=(const StringBase& other) {
    if (this != &other) StringBase(other).swap(*this);
    return *this;
  }
  StringBase& operator=(StringBase&& other) noexcept {
    swap(other);
    return *this;
  }
  ~StringBase() { LibraryFree(begin_); }

  void swap(StringBase& other) noexcept {
    std::swap(begin_, other.begin_);
    std::swap(end_, other.end_);
    std::swap(capacityEnd_, other.capacityEnd_);
  }

  const C* c_str() const noexcept { return begin_; }
  const C* data() const noexcept { return begin_; }
  std::size_t size() const noexcept { return static_cast<std::size_t>(end_ - begin_); }
  std::size_t length() const noexcept { return size(); }
  // Characters the buffer holds besides the terminator.
  std::size_t capacity() const noexcept { return static_cast<std::size_t>(capacityEnd_ - begin_) - 1; }
  bool empty() const noexcept { return end_ == begin_; }
  const C* begin() const noexcept { return begin_; }
  const C* end() const noexcept { return end_; }
  std::basic_string<C> str() const { return std::basic_string<C>(begin_, size()); }

  friend bool operator==(const StringBase& a, const StringBase& b) {
    return a.size() == b.size() && std::char_traits<C>::compare(a.begin_, b.begin_, a.size()) == 0;
  }
  friend bool operator!=(const StringBase& a, const StringBase& b) { return !(a == b); }

 private:
  friend struct StringBaseLayout<StringBase>;

  // Characters, and the bytes of characters plus terminator, must stay within 32 bits.
  static void CheckLength(std::size_t length) {
    constexpr std::size_t kMax = 0xFFFFFFFFu;
    if (length >= kMax / sizeof(C)) QX_UTIL_THROW(exception::OutOfRange);
  }

  // A terminated buffer of `length` characters plus one; the text is the caller's to write.
  void Allocate(std::size_t length) {
    CheckLength(length);
    begin_ = static_cast<C*>(LibraryAllocate((length + 1) * sizeof(C)));
    end_ = begin_ + length;
    capacityEnd_ = end_ + 1;
    *end_ = C{};
  }

  void Assign(const C* text, std::size_t length) {
    Allocate(length);
    if (length != 0) std::memcpy(begin_, text, length * sizeof(C));
  }

  void AssignConverted(const O* b, const O* e) {
    const std::size_t count = static_cast<std::size_t>(e - b);
    // A wide character never takes more bytes than its own size in the locale's code set.
    const std::size_t capacity = std::is_same_v<C, char> ? count * sizeof(O) : count;
    Allocate(capacity);
    C* outEnd = begin_ + capacity;
    try {
      if constexpr (std::is_same_v<C, char>) {
        WideToLocale(b, e, begin_, outEnd);
      } else {
        LocaleToWide(b, e, begin_, outEnd);
      }
    } catch (...) {
      LibraryFree(begin_);
      throw;
    }
    // The rest of the buffer stays as capacity behind the terminator.
    end_ = outEnd;
    *end_ = C{};
  }

  C* begin_ = nullptr;
  C* end_ = nullptr;
  C* capacityEnd_ = nullptr;
};

// Field offsets, for the checks below and for tests that read the layout from outside.
template <class S>
struct StringBaseLayout {
  static constexpr std::size_t kBegin = offsetof(S, begin_);
  static constexpr std::size_t kEnd = offsetof(S, end_);
  static constexpr std::size_t kCapacityEnd = offsetof(S, capacityEnd_);
};

using String = StringBase<char, wchar_t, wchar_t>;
using WString = StringBase<wchar_t, char, wchar_t>;

#define QX_UTIL_CHECK_STRING_LAYOUT(S)                                            \
  static_assert(sizeof(S) == 3 * sizeof(void*), #S " is exactly three pointers"); \
  static_assert(std::is_standard_layout_v<S>, #S " has a plain layout");          \
  static_assert(StringBaseLayout<S>::kBegin == 0, #S ": begin first");            \
  static_assert(StringBaseLayout<S>::kEnd == sizeof(void*), #S ": end second");   \
  static_assert(StringBaseLayout<S>::kCapacityEnd == 2 * sizeof(void*), #S ": capacity third")
QX_UTIL_CHECK_STRING_LAYOUT(String);
QX_UTIL_CHECK_STRING_LAYOUT(WString);
#undef QX_UTIL_CHECK_STRING_LAYOUT

template <class T>
using Vector = std::vector<T>;

}  // namespace qx::util
