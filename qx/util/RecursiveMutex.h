// A recursive mutex that knows its owner: an unlock from another thread is ignored.
// Uses priority inheritance on a real-time kernel.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

namespace qx::util {

class RecursiveMutex {
 public:
  // Priority inheritance exactly when IsRealtimeKernel().
  RecursiveMutex();
  explicit RecursiveMutex(bool priorityInheritance);
  ~RecursiveMutex();
  RecursiveMutex(const RecursiveMutex&) = delete;
  RecursiveMutex& operator=(const RecursiveMutex&) = delete;

  void Lock();
  // Does nothing unless the calling thread holds the mutex.
  void Unlock();

  bool UsesPriorityInheritance() const noexcept { return priorityInheritance_; }
  // Nesting depth of the calling thread's hold (0 when it does not hold it).
  std::int32_t HeldDepth() const noexcept;

 private:
  // Read by non-owners to decide whether an unlock is theirs, hence atomic.
  std::atomic<pthread_t> owner_{0};
  pthread_mutex_t mutex_;
  std::int32_t depth_ = 0;
  bool priorityInheritance_;
};

}  // namespace qx::util
