/*
 * Wraps a pthread recursive mutex and tracks the holder's id and nesting depth beside it. The
 * constructor builds the mutex from temporary attributes and raises InvalidOperation when any step
 * fails. Lock records the caller after acquiring, and Unlock and HeldDepth compare that record
 * with the calling thread before they touch the depth.
 */
#include "qx/util/RecursiveMutex.h"

#include "qx/util/Exception.h"
#include "qx/util/RealtimeKernel.h"

namespace qx::util {
namespace {

// Destroys the attributes on every exit path.
class MutexAttributes {
 public:
  MutexAttributes() {
    if (pthread_mutexattr_init(&attr_) != 0) QX_UTIL_THROW(exception::InvalidOperation);
  }
  ~MutexAttributes() { pthread_mutexattr_destroy(&attr_); }
  MutexAttributes(const MutexAttributes&) = delete;
  MutexAttributes& operator=(const MutexAttributes&) = delete;
  pthread_mutexattr_t* get() noexcept { return &attr_; }

 private:
  pthread_mutexattr_t attr_;
};

}  // namespace

RecursiveMutex::RecursiveMutex() : RecursiveMutex(IsRealtimeKernel()) {}

RecursiveMutex::RecursiveMutex(bool priorityInheritance) : priorityInheritance_(priorityInheritance) {
  MutexAttributes attr;
  if (priorityInheritance_ && pthread_mutexattr_setprotocol(attr.get(), PTHREAD_PRIO_INHERIT) != 0)
    QX_UTIL_THROW(exception::InvalidOperation);
  if (pthread_mutexattr_settype(attr.get(), PTHREAD_MUTEX_RECURSIVE) != 0 ||
      pthread_mutex_init(&mutex_, attr.get()) != 0)
    QX_UTIL_THROW(exception::InvalidOperation);
}

RecursiveMutex::~RecursiveMutex() { pthread_mutex_destroy(&mutex_); }

void RecursiveMutex::Lock() {
  pthread_mutex_lock(&mutex_);
  owner_.store(pthread_self(), std::memory_order_relaxed);
  // Not atomic, since it changes only while the mutex is held.
  ++depth_;
}

void RecursiveMutex::Unlock() {
  // Only the owner can see its own id here; every other thread leaves the hold alone.
  if (!pthread_equal(owner_.load(std::memory_order_relaxed), pthread_self())) return;
  if (depth_ > 0) --depth_;
  // The id must be cleared before the release: afterwards another thread may already have stored
  // its own, and this store would erase it. After two Locks, the first Unlock leaves depth 1 and
  // the owner in place.
  if (depth_ == 0) owner_.store(0, std::memory_order_relaxed);
  pthread_mutex_unlock(&mutex_);
}

std::int32_t RecursiveMutex::HeldDepth() const noexcept {
  return pthread_equal(owner_.load(std::memory_order_relaxed), pthread_self()) ? depth_ : 0;
}

}  // namespace qx::util
