// A bool computed once per object by the first caller; later callers get the stored value.
#pragma once

#include <atomic>

#include "qx/util/OnceSpinLock.h"

namespace qx::util {

class LazyFlag {
 public:
  constexpr LazyFlag() = default;
  LazyFlag(const LazyFlag&) = delete;
  LazyFlag& operator=(const LazyFlag&) = delete;

  template <class Compute>
  bool Get(Compute&& compute) {
    if (ready_.load(std::memory_order_acquire)) return value_;
    lock_.Lock();
    if (!ready_.load(std::memory_order_relaxed)) {
      value_ = compute();
      ready_.store(true, std::memory_order_release);
    }
    lock_.Unlock();
    return value_;
  }

 private:
  OnceSpinLock lock_;
  std::atomic<bool> ready_{false};
  bool value_ = false;
};

}  // namespace qx::util
