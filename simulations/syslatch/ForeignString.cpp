/*
 * Builds the complete replacement before freeing the old buffer, then repoints all three fields.
 */
#include "simulations/syslatch/ForeignString.h"

#include <cstdlib>
#include <cstring>

namespace syslatch {

bool WriteForeign(void* object, const std::wstring& text) {
  auto* s = static_cast<ForeignString<wchar_t>*>(object);
  auto* buffer = static_cast<wchar_t*>(std::malloc((text.size() + 1) * sizeof(wchar_t)));
  if (buffer == nullptr) return false;
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  std::free(s->begin);
  s->begin = buffer;
  s->end = buffer + text.size();
  // One past the terminator, so ReadForeign accepts even an empty text, where end equals begin.
  s->capacityEnd = s->end + 1;
  return true;
}

}  // namespace syslatch
