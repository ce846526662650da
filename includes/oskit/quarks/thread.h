// The thread primitive: POSIX thread attributes with explicit scheduling,
// destroyed with the object, and the thread created with them. Each failure is
// reported into a status block as the primitive's own.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "includes/oskit/quarks/StatusBlock.h"

namespace nOSKIT000 {

class tThreadAttributes {
 public:
  // Reports into `status` when the system cannot initialise them.
  explicit tThreadAttributes(StatusBlock* status) noexcept;
  tThreadAttributes(const tThreadAttributes&) = delete;
  tThreadAttributes& operator=(const tThreadAttributes&) = delete;
  ~tThreadAttributes();

  bool IsInitialised() const noexcept { return initialised_; }

  // Round-robin real-time above priority 0, normal time-sharing otherwise;
  // never inherited from the creating thread. False, reported, when the system rejects it.
  bool SetScheduling(std::int32_t priority, StatusBlock* status) noexcept;

  // A thread running main(argument) with these attributes. False, reported, when none was created.
  bool CreateThread(pthread_t* handle, void* (*main)(void*), void* argument, StatusBlock* status) const noexcept;

 private:
  pthread_attr_t attributes_;
  bool initialised_ = false;
};

}  // namespace nOSKIT000
