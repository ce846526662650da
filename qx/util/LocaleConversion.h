// Wide text to and from the current locale's code set, through iconv.
#pragma once

namespace qx::util {

// Converts [begin, end) into [out, outEnd); on return outEnd is the end of what was written.
// A character the locale cannot represent becomes '?'. Raises InvalidLocale when iconv
// cannot be opened.
void WideToLocale(const wchar_t* begin, const wchar_t* end, char* out, char*& outEnd);
// The other way; an unconvertible byte becomes L'?'.
void LocaleToWide(const char* begin, const char* end, wchar_t* out, wchar_t*& outEnd);

}  // namespace qx::util
