// The code a platform thread executes.
#pragma once

namespace nOSKIT000 {

class iThread {
 public:
  virtual ~iThread() = default;
  virtual void run() = 0;

 protected:
  iThread() = default;
  iThread(const iThread&) = default;
  iThread& operator=(const iThread&) = default;
};

}  // namespace nOSKIT000
