// The platform mutex a controller item embeds for its own state.
#pragma once

#include <pthread.h>

#include "includes/oskit/quarks/StatusBlock.h"

namespace nOSKIT000 {

// Recursive, with priority inheritance where the system supports it (unless the
// creator asks for none). Creation failure is reported in the status block
// (-52003), not raised.
class tPlatformMutex {
 public:
  explicit tPlatformMutex(StatusBlock* status, bool priorityInheritance = true);
  tPlatformMutex(const tPlatformMutex&) = delete;
  tPlatformMutex& operator=(const tPlatformMutex&) = delete;
  ~tPlatformMutex();

  void lock();
  void unlock();
  bool IsInitialised() const noexcept { return initialised_; }
  // Whether the mutex was created with the priority-inheritance protocol.
  bool UsesPriorityInheritance() const noexcept { return priorityInheritance_; }

 private:
  pthread_mutex_t mutex_;
  bool initialised_ = false;
  bool priorityInheritance_ = false;
};

}  // namespace nOSKIT000
