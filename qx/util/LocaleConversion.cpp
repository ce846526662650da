/*
 * Converts text between wchar_t and the locale's code set. Both public functions run the same
 * template, which opens a descriptor and calls iconv until the input is used up, the output is
 * full or iconv stops for good. The result is marked only by its end pointer; no terminator is
 * written.
 */
#include "qx/util/LocaleConversion.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>

#include "qx/util/Exception.h"

namespace qx::util {
namespace {

// One descriptor per call keeps the conversions reentrant.
class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    // Throwing from the constructor keeps the destructor from running, so iconv_close never sees
    // the failed descriptor.
    if (cd_ == reinterpret_cast<iconv_t>(-1)) QX_UTIL_THROW(exception::InvalidLocale);
  }
  ~IconvHandle() { iconv_close(cd_); }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  iconv_t get() const noexcept { return cd_; }

 private:
  iconv_t cd_;
};

// Converts while both sides remain; an unconvertible input unit becomes one '?' and is
// skipped, anything else that stops iconv ends the conversion. Returns the output end.
template <class In, class Out>
Out* Convert(const char* to, const char* from, const In* begin, const In* end, Out* out, Out* outEnd) {
  // Opened before the ranges are checked, so an unsupported conversion raises even for empty or
  // null input.
  IconvHandle cd(to, from);
  if (begin == nullptr || end == nullptr || begin > end || out == nullptr || out > outEnd) return out;
  char* inPtr = const_cast<char*>(reinterpret_cast<const char*>(begin));
  std::size_t inLeft = static_cast<std::size_t>(end - begin) * sizeof(In);
  char* outPtr = reinterpret_cast<char*>(out);
  std::size_t outLeft = static_cast<std::size_t>(outEnd - out) * sizeof(Out);
  while (inLeft >= sizeof(In) && outLeft >= sizeof(Out)) {
    // iconv advances the pointers and lowers the counts itself, so after a replacement the next
    // pass resumes where this one stopped.
    if (iconv(cd.get(), &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1)) break;
    // A full output buffer or an incomplete sequence at the end of the input leaves here, keeping
    // what was written so far.
    if (errno != EILSEQ || outLeft < sizeof(Out)) break;
    *reinterpret_cast<Out*>(outPtr) = static_cast<Out>('?');
    outPtr += sizeof(Out);
    outLeft -= sizeof(Out);
    inPtr += sizeof(In);
    inLeft -= sizeof(In);
  }
  return reinterpret_cast<Out*>(outPtr);
}

}  // namespace

void WideToLocale(const wchar_t* begin, const wchar_t* end, char* out, char*& outEnd) {
  outEnd = Convert<wchar_t, char>("", "wchar_t", begin, end, out, outEnd);
}

void LocaleToWide(const char* begin, const char* end, wchar_t* out, wchar_t*& outEnd) {
  outEnd = Convert<char, wchar_t>("wchar_t", "", begin, end, out, outEnd);
}

}  // namespace qx::util
