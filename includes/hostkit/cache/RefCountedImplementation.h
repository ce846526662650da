// Intrusive reference counting: a counting policy and the implementation of an
// AddRef/Release interface on top of it.
#pragma once

#include <atomic>
#include <cstdint>

namespace qx::util {

// Counts may change on any thread.
class RefCountedThreadSafePolicy {
 protected:
  static std::uint32_t Increment(std::atomic<std::uint32_t>& count) {
    return count.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  // Acquire-release, so the thread that destroys sees every write made before other releases.
  static std::uint32_t Decrement(std::atomic<std::uint32_t>& count) {
    return count.fetch_sub(1, std::memory_order_acq_rel) - 1;
  }
};

// Base is an interface with virtual AddRef/Release and a virtual destructor.
// The object starts with one reference, owned by its creator.
template <class Base, class Policy>
class RefCountedImplementation : public Base, public Policy {
 public:
  RefCountedImplementation(const RefCountedImplementation&) = delete;
  RefCountedImplementation& operator=(const RefCountedImplementation&) = delete;

  std::uint32_t AddRef() override { return Policy::Increment(count_); }

  std::uint32_t Release() override {
    // Decide on the value this decrement produced; re-reading the count could
    // see another thread's change and destroy twice.
    const std::uint32_t now = Policy::Decrement(count_);
    if (now == 0) delete this;
    return now;
  }

 protected:
  RefCountedImplementation() = default;
  ~RefCountedImplementation() override = default;

 private:
  std::atomic<std::uint32_t> count_{1};
};

}  // namespace qx::util
