// The platform layer's trace. It exists for the whole life of the library, but
// nothing in the plug-in writes to it, so no trace output is produced.
#pragma once

#include "includes/oskit/protons/thread/iTraceDestination.h"

namespace nOSKIT000 {

class tTrace {
 public:
  explicit tTrace(iTraceDestination* destination) noexcept : destination_(destination) {}
  tTrace(const tTrace&) = delete;
  tTrace& operator=(const tTrace&) = delete;

  void write(const char* text) {
    if (destination_ != nullptr) destination_->print(text);
  }

 private:
  iTraceDestination* destination_;  // not owned
};

// The process-wide trace, built at load time over the console destination.
tTrace& ProcessTrace() noexcept;

}  // namespace nOSKIT000
