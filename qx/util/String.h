// The library's own strings: narrow and wide text with 32-bit length limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "qx/util/Exception.h"
#include "qx/util/LocaleConversion.h"

namespace qx::util {

// C: the character type; O: the other side's character type (conversions); W: the wide type.
template <class C, class O, class W>
class StringBase {
 public:
  using value_type = C;

  StringBase() = default;
  // Null gives the empty string.
  StringBase(const C* text) { Assign(text, text ? std::char_traits<C>::length(text) : 0); }
  StringBase(const C* text, std::size_t length) { Assign(text, text ? length : 0); }
  explicit StringBase(const std::basic_string<C>& text) { Assign(text.data(), text.size()); }
  // From the other character type through the current locale (null gives empty).
  explicit StringBase(const O* other) {
    if (other != nullptr) AssignConverted(other, other + std::char_traits<O>::length(other));
  }

  const C* c_str() const noexcept { return text_.c_str(); }
  const C* data() const noexcept { return text_.data(); }
  std::size_t size() const noexcept { return text_.size(); }
  std::size_t length() const noexcept { return text_.size(); }
  bool empty() const noexcept { return text_.empty(); }
  const C* begin() const noexcept { return text_.data(); }
  const C* end() const noexcept { return text_.data() + text_.size(); }
  const std::basic_string<C>& str() const noexcept { return text_; }

  friend bool operator==(const StringBase& a, const StringBase& b) { return a.text_ == b.text_; }
  friend bool operator!=(const StringBase& a, const StringBase& b) { return a.text_ != b.text_; }

 private:
  // Characters, and the bytes of characters plus terminator, must stay within 32 bits.
  static void CheckLength(std::size_t length) {
    constexpr std::size_t kMax = 0xFFFFFFFFu;
    if (length >= kMax / sizeof(C)) QX_UTIL_THROW(exception::OutOfRange);
  }

  void Assign(const C* text, std::size_t length) {
    CheckLength(length);
    text_.assign(text ? text : EmptyText(), length);
  }

  void AssignConverted(const O* b, const O* e) {
    const std::size_t count = static_cast<std::size_t>(e - b);
    // A wide character never takes more bytes than its own size in the locale's code set.
    const std::size_t capacity = std::is_same_v<C, char> ? count * sizeof(O) : count;
    CheckLength(capacity);
    std::basic_string<C> buffer(capacity, C{});
    C* outEnd = &buffer[0] + capacity;
    if constexpr (std::is_same_v<C, char>) {
      WideToLocale(b, e, &buffer[0], outEnd);
    } else {
      LocaleToWide(b, e, &buffer[0], outEnd);
    }
    buffer.resize(static_cast<std::size_t>(outEnd - buffer.data()));
    text_ = std::move(buffer);
  }

  static const C* EmptyText() noexcept {
    static constexpr C kEmpty[1] = {};
    return kEmpty;
  }

  std::basic_string<C> text_;
};

using String = StringBase<char, wchar_t, wchar_t>;
using WString = StringBase<wchar_t, char, wchar_t>;

template <class T>
using Vector = std::vector<T>;

}  // namespace qx::util
