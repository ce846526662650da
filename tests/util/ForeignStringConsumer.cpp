// A consumer of the base library's strings built without the string class: it sees
// them only as the three pointers a closed library expects (begin, end, end of
// capacity), and replaces them the way such a library may, with the C heap.
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

template <class C>
struct ThreePointers {
  C* begin;
  C* end;
  C* capacityEnd;
};

}  // namespace

extern "C" {

struct ForeignStringView {
  long length;         // end - begin
  long capacity;       // capacityEnd - begin
  int terminated;      // *end == 0
  int ownsBuffer;      // begin is not null
  char text[64];       // narrow: the bytes; wide: each character's low byte
};

__attribute__((visibility("default"))) ForeignStringView ForeignNarrowView(const void* string) {
  const auto* s = static_cast<const ThreePointers<char>*>(string);
  ForeignStringView view{};
  view.ownsBuffer = s->begin != nullptr;
  view.length = s->end - s->begin;
  view.capacity = s->capacityEnd - s->begin;
  view.terminated = s->begin != nullptr && *s->end == '\0';
  if (view.ownsBuffer && view.length >= 0 && view.length < 64) std::memcpy(view.text, s->begin, view.length);
  return view;
}

__attribute__((visibility("default"))) ForeignStringView ForeignWideView(const void* string) {
  const auto* s = static_cast<const ThreePointers<wchar_t>*>(string);
  ForeignStringView view{};
  view.ownsBuffer = s->begin != nullptr;
  view.length = s->end - s->begin;
  view.capacity = s->capacityEnd - s->begin;
  view.terminated = s->begin != nullptr && *s->end == L'\0';
  for (long i = 0; view.ownsBuffer && i < view.length && i < 63; ++i) view.text[i] = static_cast<char>(s->begin[i]);
  return view;
}

// Frees the wide string's buffer and gives it a new one holding `text`.
__attribute__((visibility("default"))) int ForeignWideReplace(void* string, const wchar_t* text) {
  auto* s = static_cast<ThreePointers<wchar_t>*>(string);
  const std::size_t length = std::wcslen(text);
  auto* buffer = static_cast<wchar_t*>(std::malloc((length + 1) * sizeof(wchar_t)));
  if (buffer == nullptr) return -1;
  std::wmemcpy(buffer, text, length + 1);
  std::free(s->begin);
  s->begin = buffer;
  s->end = buffer + length;
  s->capacityEnd = s->end + 1;
  return 0;
}

}  // extern "C"
