// The callers' strings as laid out in memory: begin, end and end of capacity, the
// text followed by a zero, the buffer from the C heap. Read only through checks, so
// a caller whose layout differs gets -EINVAL instead of a wild read.
#pragma once

#include <cstddef>
#include <string>

namespace syslatch {

template <class C>
struct ForeignString {
  C* begin;
  C* end;
  C* capacityEnd;
};

// The text, or false when the fields do not describe a terminated string of at most
// `limit` characters.
template <class C>
bool ReadForeign(const void* object, std::size_t limit, std::basic_string<C>& text) {
  const auto* s = static_cast<const ForeignString<C>*>(object);
  if (s->begin == nullptr || s->end < s->begin || s->capacityEnd <= s->end) return false;
  const std::size_t length = static_cast<std::size_t>(s->end - s->begin);
  if (length > limit || *s->end != C{}) return false;
  text.assign(s->begin, length);
  return true;
}

// Replaces the string's buffer with `text`, freeing the old one; false when out of memory
// (the string is then left as it was).
bool WriteForeign(void* object, const std::wstring& text);

}  // namespace syslatch
