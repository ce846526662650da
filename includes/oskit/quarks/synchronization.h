// The platform mutex a controller item embeds for its own state.
#pragma once

#include <pthread.h>

#include "includes/oskit/quarks/StatusBlock.h"

namespace nOSKIT000 {

// Recursive, with priority inheritance where the system supports it. Creation
// failure is reported in the status block (-52003), not raised.
class tPlatformMutex {
 public:
  explicit tPlatformMutex(StatusBlock* status);
  tPlatformMutex(const tPlatformMutex&) = delete;
  tPlatformMutex& operator=(const tPlatformMutex&) = delete;
  ~tPlatformMutex();

  void lock();
  void unlock();
  bool IsInitialised() const noexcept { return initialised_; }

 private:
  pthread_mutex_t mutex_;
  bool initialised_ = false;
};

}  // namespace nOSKIT000
