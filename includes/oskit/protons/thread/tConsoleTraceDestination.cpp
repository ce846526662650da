/*
 * Formats trace text in a stack buffer and writes it to standard error, with print going through
 * the same formatter.
 */
#include "includes/oskit/protons/thread/tConsoleTraceDestination.h"

#include <cstdarg>
#include <cstdio>

int qxsdbg_printf(const char* format, ...) {
  if (format == nullptr) return 0;
  char buffer[512];
  va_list arguments;
  va_start(arguments, format);
  const int wanted = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  if (wanted < 0) return 0;
  std::fputs(buffer, stderr);
  // vsnprintf returns the untruncated length, so 600 wanted characters are reported as 511.
  return wanted < static_cast<int>(sizeof buffer) ? wanted : static_cast<int>(sizeof buffer) - 1;
}

namespace nOSKIT000 {

void tConsoleTraceDestination::print(const char* text) {
  // The "%s" keeps percent signs in the text from being read as conversions.
  if (text != nullptr) qxsdbg_printf("%s", text);
}

}  // namespace nOSKIT000
