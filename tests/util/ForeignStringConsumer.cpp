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
  long length;     // end - begin
  long capacity;   // capacityEnd - begin
  int terminated;  // *end == 0
  int ownsBuffer;  // begin is not null
  char text[64];   // narrow: the bytes; wide: each character's low byte
};

}  // extern "C"

namespace {

template <class C>
ForeignStringView View(const void* string) {
  const auto* s = static_cast<const ThreePointers<C>*>(string);
  ForeignStringView view{};
  view.ownsBuffer = s->begin != nullptr;
  view.length = s->end - s->begin;
  view.capacity = s->capacityEnd - s->begin;
  view.terminated = s->begin != nullptr && *s->end == C{};
  for (long i = 0; view.ownsBuffer && i < view.length && i < 63; ++i) view.text[i] = static_cast<char>(s->begin[i]);
  return view;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) ForeignStringView ForeignNarrowView(const void* string) {
  return View<char>(string);
}

__attribute__((visibility("default"))) ForeignStringView ForeignWideView(const void* string) {
  return View<wchar_t>(string);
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
