// Reference count storage shared by every COM object of the plug-in.
#pragma once

#include "hostapi/HostTypes.h"
#include "includes/hostkit/CQXMutex.h"

// Every count change happens under the one process-wide refcount lock.
struct CQXComMultiThreadModelNoCS {
  // Saturates instead of wrapping, so an over-adding caller cannot bring the count back to 0.
  static ULONG Increment(ULONG& count) {
    CQXMutexLock hold(RefCountLock());
    if (count != 0xFFFFFFFFu) ++count;
    return count;
  }
  // True only for the decrement that reaches 0; a count already at 0 stays there.
  static bool Decrement(ULONG& count, ULONG& now) {
    CQXMutexLock hold(RefCountLock());
    if (count == 0) {
      now = 0;
      return false;
    }
    now = --count;
    return now == 0;
  }
};

class CQXComObjectRootBase {
 protected:
  CQXComObjectRootBase() = default;
  ~CQXComObjectRootBase() = default;

 public:
  CQXComObjectRootBase(const CQXComObjectRootBase&) = delete;
  CQXComObjectRootBase& operator=(const CQXComObjectRootBase&) = delete;

  ULONG RefCount() const { return m_dwRef; }

 protected:
  ULONG m_dwRef = 0;
};

template <class ThreadModel>
class CQXComObjectRootEx : public CQXComObjectRootBase {
 protected:
  CQXComObjectRootEx() = default;
  ~CQXComObjectRootEx() = default;

 public:
  ULONG InternalAddRef() { return ThreadModel::Increment(m_dwRef); }
  bool InternalReleaseReachesZero(ULONG& now) { return ThreadModel::Decrement(m_dwRef, now); }
  // Called once the count reached 0: later AddRef/Release pairs made while the
  // members are destroyed cannot start a second destruction.
  void BeginDestruction() { m_dwRef = 1; }
};
