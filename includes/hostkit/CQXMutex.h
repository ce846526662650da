// The process-wide refcount lock: a plain (non-recursive) mutex that remembers its
// holder, so a re-entrant acquisition is caught instead of deadlocking silently.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <memory>

class CQXMutex {
 public:
  CQXMutex();
  virtual ~CQXMutex();
  CQXMutex(const CQXMutex&) = delete;
  CQXMutex& operator=(const CQXMutex&) = delete;

  void Lock();
  void Unlock();

 private:
  struct Record {
    std::uint32_t locked = 0;
    pthread_t owner{};
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  };
  std::unique_ptr<Record> record_;
};

class CQXMutexLock {
 public:
  explicit CQXMutexLock(CQXMutex& m) : m_(m) { m_.Lock(); }
  ~CQXMutexLock() { m_.Unlock(); }
  CQXMutexLock(const CQXMutexLock&) = delete;
  CQXMutexLock& operator=(const CQXMutexLock&) = delete;

 private:
  CQXMutex& m_;
};

// Constructed when the library is loaded; guards every COM reference count.
CQXMutex& RefCountLock();
