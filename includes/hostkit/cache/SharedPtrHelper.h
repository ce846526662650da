// Intrusive, thread-safe counted holder that owns one object.
#pragma once

#include <memory>

#include "includes/hostkit/cache/RefCountedImplementation.h"
#include "includes/hostkit/cache/SharedPtrHelperBase.h"

namespace hostkit {

template <class T>
class SharedPtrHelper final
    : public qx::util::RefCountedImplementation<SharedPtrHelperBase, qx::util::RefCountedThreadSafePolicy> {
 public:
  // The new holder carries one reference, owned by the caller.
  static SharedPtrHelper* Create(std::unique_ptr<T> object) { return new SharedPtrHelper(std::move(object)); }

  T* Get() const noexcept { return object_.get(); }
  T* operator->() const noexcept { return object_.get(); }

 private:
  explicit SharedPtrHelper(std::unique_ptr<T> object) : object_(std::move(object)) {}
  // Only Release reaching 0 destroys the holder, and with it the object.
  ~SharedPtrHelper() override = default;

  std::unique_ptr<T> object_;
};

}  // namespace hostkit
