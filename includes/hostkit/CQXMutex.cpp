#include "includes/hostkit/CQXMutex.h"

#include <cstdlib>

namespace {
CQXMutex g_refCountLock;
}  // namespace

CQXMutex& RefCountLock() { return g_refCountLock; }

CQXMutex::CQXMutex() : record_(std::make_unique<Record>()) {}

CQXMutex::~CQXMutex() { pthread_mutex_destroy(&record_->mutex); }

void CQXMutex::Lock() {
  pthread_mutex_lock(&record_->mutex);
  // Holding the mutex while it reads as locked means the bookkeeping is broken:
  // continuing would corrupt reference counts, so stop here.
  if (record_->locked == 1) std::abort();
  record_->owner = pthread_self();
  record_->locked = 1;
}

void CQXMutex::Unlock() {
  record_->locked = 0;
  record_->owner = pthread_t{};
  pthread_mutex_unlock(&record_->mutex);
}
