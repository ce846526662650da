#include "includes/oskit/quarks/synchronization.h"

#include "qx/util/RaiseSiteLines.h"
#include "status/SourceInfo.h"

namespace nOSKIT000 {
namespace {

constexpr std::int64_t kSoftwareFault = -52003;

// Destroys the attributes on every path out of creation.
class MutexAttributes {
 public:
  MutexAttributes() : ok_(pthread_mutexattr_init(&attr_) == 0) {}
  MutexAttributes(const MutexAttributes&) = delete;
  MutexAttributes& operator=(const MutexAttributes&) = delete;
  ~MutexAttributes() {
    if (ok_) pthread_mutexattr_destroy(&attr_);
  }
  bool ok() const { return ok_; }
  pthread_mutexattr_t* get() { return &attr_; }

 private:
  pthread_mutexattr_t attr_;
  bool ok_;
};

}  // namespace

tPlatformMutex::tPlatformMutex(StatusBlock* status, bool priorityInheritance) : mutex_() {
  if (status != nullptr && status->code < 0) return;
  MutexAttributes attributes;
  bool created = attributes.ok() && pthread_mutexattr_settype(attributes.get(), PTHREAD_MUTEX_RECURSIVE) == 0;
  bool inherits = false;
  if (created) {
    // Priority inheritance is best effort: not every system offers it.
    if (priorityInheritance) inherits = pthread_mutexattr_setprotocol(attributes.get(), PTHREAD_PRIO_INHERIT) == 0;
    created = pthread_mutex_init(&mutex_, attributes.get()) == 0;
  }
  initialised_ = created;
  priorityInheritance_ = created && inherits;
  if (!created) SetStatus(status, kSoftwareFault, ::qxsrc::kComponent, QX_FILE, qxline::mutex::kCreateFailure);
}

tPlatformMutex::~tPlatformMutex() {
  if (initialised_) pthread_mutex_destroy(&mutex_);
}

// A mutex whose creation failed has nothing to lock; its creator raised already.
void tPlatformMutex::lock() {
  if (initialised_) pthread_mutex_lock(&mutex_);
}

void tPlatformMutex::unlock() {
  if (initialised_) pthread_mutex_unlock(&mutex_);
}

}  // namespace nOSKIT000
