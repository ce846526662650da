// Text conversion of hostile input: UTF-8 bytes to wide text and back, any
// 32-bit units to UTF-8, the clip at a sequence boundary, and the locale
// conversions. Every conversion stays inside its buffers (exactly sized here),
// and what decodes re-encodes to the same bytes, and the other way round.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qx/util/Exception.h"
#include "qx/util/LocaleConversion.h"
#include "qx/util/Utf8.h"

namespace {

constexpr std::size_t kMaxInput = 1U << 16;
// Four-byte sequences reach this far; surrogates and values past Unicode pass through.
constexpr std::uint32_t kLargestDecoded = 0x1FFFFF;

void Require(bool condition) {
  if (!condition) std::abort();
}

bool IsContinuation(unsigned char c) { return (c & 0xC0U) == 0x80U; }

void Utf8RoundTrip(const char* b, const char* e) {
  std::size_t length = 0;
  try {
    length = qx::util::Utf8ToWideLength(b, e);
  } catch (const qx::util::exception::Exception&) {
    return;
  }
  if (length == 0) return;  // a null output is refused by contract; callers never pass one
  std::vector<wchar_t> wide(length);
  qx::util::Utf8ToWide(b, e, wide.data(), wide.data() + wide.size());
  for (const wchar_t c : wide) {
    const auto u = static_cast<std::uint32_t>(c);
    Require(u <= kLargestDecoded);
  }
  std::vector<char> back(static_cast<std::size_t>(e - b));
  const std::size_t written =
      qx::util::WideToUtf8(wide.data(), wide.data() + wide.size(), back.data(), back.data() + back.size());
  Require(written == back.size() && std::memcmp(back.data(), b, back.size()) == 0);
}

void WideUnits(const std::uint8_t* data, std::size_t size) {
  std::vector<wchar_t> units(size / 4 + 1, L'\0');
  if (size >= 4) std::memcpy(units.data(), data, size / 4 * 4);
  for (std::size_t i = 0; i + 1 < units.size(); ++i) {
    if (units[i] == L'\0') units[i] = L'x';  // one zero-terminated text
  }
  std::string encoded;
  try {
    encoded = qx::util::ToUtf8(units.data());
  } catch (const qx::util::exception::Exception&) {
    return;
  }
  Require(encoded.size() == qx::util::WideToUtf8Length(units.data()));
  // Five- and six-byte forms and the '?' of unencodable values do not decode back.
  for (std::size_t i = 0; i + 1 < units.size(); ++i) {
    if (static_cast<std::uint32_t>(units[i]) > kLargestDecoded) return;
  }
  const std::wstring decoded = qx::util::ToWide(encoded);
  Require(decoded == std::wstring(units.data()));
}

// Within the limit, the cut lands on a sequence start (or at 0) and only
// continuation bytes are dropped on the way back from the limit.
void Clip(const char* b, std::size_t size, std::size_t limit) {
  const std::size_t clipped = qx::util::ClipUtf8Length(b, size, limit);
  if (size <= limit) {
    Require(clipped == size);
    return;
  }
  Require(clipped <= limit);
  Require(clipped == 0 || !IsContinuation(static_cast<unsigned char>(b[clipped])));
  for (std::size_t i = clipped + 1; i <= limit; ++i) Require(IsContinuation(static_cast<unsigned char>(b[i])));
}

void Locale(const std::uint8_t* data, std::size_t size) {
  const char* b = reinterpret_cast<const char*>(data);
  std::vector<wchar_t> wide(size + 1);
  wchar_t* wideEnd = wide.data() + wide.size();
  std::vector<char> narrow(size * 4 + 16);
  char* narrowEnd = narrow.data() + narrow.size();
  try {
    qx::util::LocaleToWide(b, b + size, wide.data(), wideEnd);
    Require(wideEnd >= wide.data() && wideEnd <= wide.data() + wide.size());
    qx::util::WideToLocale(wide.data(), wideEnd, narrow.data(), narrowEnd);
    Require(narrowEnd >= narrow.data() && narrowEnd <= narrow.data() + narrow.size());
  } catch (const qx::util::exception::Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const std::vector<char> text(data, data + size);  // exactly sized
  const char* b = text.data();
  Utf8RoundTrip(b, b + size);
  WideUnits(data, size);
  Clip(b, size, size == 0 ? 0 : data[0] % (size + 1));
  Locale(data, size);
  return 0;
}
