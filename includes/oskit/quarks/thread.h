// POSIX thread attributes with explicit scheduling, destroyed with the object.
#pragma once

#include <pthread.h>

#include <cstdint>

namespace nOSKIT000 {

class tThreadAttributes {
 public:
  tThreadAttributes() noexcept;
  tThreadAttributes(const tThreadAttributes&) = delete;
  tThreadAttributes& operator=(const tThreadAttributes&) = delete;
  ~tThreadAttributes();

  bool IsInitialised() const noexcept { return initialised_; }

  // Round-robin real-time above priority 0, normal time-sharing otherwise;
  // never inherited from the creating thread. False when the system rejects it.
  bool SetScheduling(std::int32_t priority) noexcept;

  const pthread_attr_t* get() const noexcept { return &attributes_; }

 private:
  pthread_attr_t attributes_;
  bool initialised_ = false;
};

}  // namespace nOSKIT000
