// Where trace text goes.
#pragma once

namespace nOSKIT000 {

// Lets a writer such as tTrace print through a pointer without knowing where the text ends up.
class iTraceDestination {
 public:
  virtual ~iTraceDestination() = default;
  virtual void print(const char* text) = 0;

 protected:
  iTraceDestination() = default;
  iTraceDestination(const iTraceDestination&) = default;
  iTraceDestination& operator=(const iTraceDestination&) = default;
};

}  // namespace nOSKIT000
