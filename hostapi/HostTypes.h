// Fixed-width types and result codes shared by the host and the plug-in.
// These definitions are the binary contract: sizes are checked at compile time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
// Host strings: a pointer to the first character of a length-prefixed block
// (see hostapi/BStr.h).
using BSTR = wchar_t*;

static_assert(sizeof(HRESULT) == 4, "HRESULT is 32-bit");
static_assert(sizeof(ULONG) == 4, "ULONG is 32-bit");
static_assert(sizeof(wchar_t) == 4, "host text is UTF-32");

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
using _GUID = GUID;
using IID = GUID;
static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");

inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

namespace hostapi {

constexpr HRESULT Hr(std::uint32_t v) { return static_cast<HRESULT>(v); }

constexpr int HexDigit(char c) {
  return (c >= '0' && c <= '9')   ? c - '0'
         : (c >= 'a' && c <= 'f') ? c - 'a' + 10
         : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                  : throw "bad hex digit in GUID text";
}

constexpr std::uint32_t HexField(const char* s, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 4 | static_cast<std::uint32_t>(HexDigit(s[i]));
  return v;
}

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (registry form without braces) to the
// in-memory layout; evaluated at compile time where the text is a literal.
constexpr GUID ParseGuid(const char* s) {
  GUID g{HexField(s, 8),
         static_cast<std::uint16_t>(HexField(s + 9, 4)),
         static_cast<std::uint16_t>(HexField(s + 14, 4)),
         {}};
  g.Data4[0] = static_cast<std::uint8_t>(HexField(s + 19, 2));
  g.Data4[1] = static_cast<std::uint8_t>(HexField(s + 21, 2));
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<std::uint8_t>(HexField(s + 24 + 2 * i, 2));
  return g;
}

}  // namespace hostapi

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = hostapi::Hr(0x80004001);
constexpr HRESULT E_NOINTERFACE = hostapi::Hr(0x80004002);
constexpr HRESULT E_POINTER = hostapi::Hr(0x80004003);
constexpr HRESULT E_FAIL = hostapi::Hr(0x80004005);
constexpr HRESULT E_UNEXPECTED = hostapi::Hr(0x8000FFFF);
constexpr HRESULT E_OUTOFMEMORY = hostapi::Hr(0x8007000E);
constexpr HRESULT E_INVALIDARG = hostapi::Hr(0x80070057);

// Results of this system's own; tools/qxhost/HResultText names each for people.
constexpr HRESULT QX_S_DEFAULT_MODE = hostapi::Hr(0x00040370);
constexpr HRESULT QX_E_WRONG_TYPE = hostapi::Hr(0x80040370);
constexpr HRESULT QX_E_NOT_FOUND = hostapi::Hr(0x80040371);
constexpr HRESULT QX_E_ITEM_NOT_EXIST = hostapi::Hr(0x80040375);
constexpr HRESULT QX_E_INVALID_MODE = hostapi::Hr(0x80040376);
constexpr HRESULT QX_E_REFRESH_PENDING = hostapi::Hr(0x80040377);
constexpr HRESULT QX_E_URI_UNAUTHORIZED = hostapi::Hr(0x8004037D);
constexpr HRESULT QX_E_0382 = hostapi::Hr(0x80040382);
constexpr HRESULT QX_E_0383 = hostapi::Hr(0x80040383);
constexpr HRESULT QX_E_FW_WRONG_STATE = hostapi::Hr(0x80040385);
constexpr HRESULT QX_E_FW_WRONG_ITEM = hostapi::Hr(0x80040386);
constexpr HRESULT QX_E_FW_BAD_IMAGE = hostapi::Hr(0x80040387);
constexpr HRESULT QX_E_FW_BAD_VERSION = hostapi::Hr(0x80040388);
constexpr HRESULT QX_E_FW_OLDER_VERSION = hostapi::Hr(0x80040389);
constexpr HRESULT QX_E_FW_NEWER_VERSION = hostapi::Hr(0x80040392);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
