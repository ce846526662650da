// Trace text to standard error.
#pragma once

#include "includes/oskit/protons/thread/iTraceDestination.h"

// Formats into a 512-byte buffer (longer output is cut) and writes it to
// standard error; returns the number of characters written.
int qxsdbg_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace nOSKIT000 {

class tConsoleTraceDestination final : public iTraceDestination {
 public:
  void print(const char* text) override;
};

}  // namespace nOSKIT000
