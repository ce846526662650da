// std::string / std::wstring conveniences used at the host boundary.
#include <cwchar>

#include "qx/util/Utf8.h"

namespace qx::util {

std::size_t ClipUtf8Length(const char* data, std::size_t size, std::size_t limit) {
  if (size <= limit) return size;
  // Back up while the first byte left out continues a sequence, so the whole sequence goes.
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(data[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

std::size_t ClipForWide(const std::string& utf8) { return ClipUtf8Length(utf8.data(), utf8.size(), 0xFFFFFFFFu); }

std::string ToUtf8(const wchar_t* text) {
  if (text == nullptr) return std::string();
  std::string out(WideToUtf8Length(text), '\0');
  const std::size_t length = std::wcslen(text);
  const std::size_t written = WideToUtf8(text, text + length, &out[0], &out[0] + out.size());
  out.resize(written);
  return out;
}

std::wstring ToWide(const std::string& utf8) {
  const char* b = utf8.data();
  const char* e = b + ClipForWide(utf8);
  std::wstring out(Utf8ToWideLength(b, e), L'\0');
  Utf8ToWide(b, e, &out[0], &out[0] + out.size());
  return out;
}

}  // namespace qx::util
