/*
 * Tests recursive locking across threads: a lock taken twice must be released twice, and only by
 * its owner. The typed tests run the same scenarios on RecursiveMutex and on CqxCS through small
 * adapters with a common interface. Ordering is shown by a value that the owner stores just before
 * unlocking and the other thread reads once it holds the lock. Signal only tells that a thread has
 * started, so it may not yet be blocked; correct locks pass with either timing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "qx/util/CqxCS.h"
#include "qx/util/RecursiveMutex.h"

namespace {

// A one-shot signal between threads.
class Signal {
 public:
  void Raise() {
    std::lock_guard<std::mutex> lock(m_);
    // The state is kept, so a Wait that comes after Raise returns at once.
    raised_ = true;
    cv_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [this] { return raised_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool raised_ = false;
};

// The same checks run on the bare mutex and on the critical section.
struct RecursiveLockable {
  virtual ~RecursiveLockable() = default;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
};

struct BareMutex : RecursiveLockable {
  qx::util::RecursiveMutex m;
  void Lock() override { m.Lock(); }
  void Unlock() override { m.Unlock(); }
};

struct CriticalSection : RecursiveLockable {
  Kodex::CqxCS cs;
  // Contending threads also come through here and must get true after waiting, so an argument of 0
  // must not mean giving up at once.
  void Lock() override { EXPECT_TRUE(cs.Lock(0)); }
  void Unlock() override { cs.Unlock(); }
};

template <class T>
class RecursiveLock : public ::testing::Test {
 protected:
  T lock_;
};

using LockTypes = ::testing::Types<BareMutex, CriticalSection>;
TYPED_TEST_SUITE(RecursiveLock, LockTypes);

TYPED_TEST(RecursiveLock, WaiterProceedsOnlyAfterTheSecondUnlock) {
  // The fixture is a template, so its member is found only through this.
  auto& lock = this->lock_;
  lock.Lock();
  lock.Lock();

  std::atomic<int> unlocksDone{0};
  int seenByWaiter = -1;
  Signal waiterStarted;
  std::thread waiter([&] {
    waiterStarted.Raise();
    lock.Lock();
    seenByWaiter = unlocksDone.load();
    lock.Unlock();
  });
  waiterStarted.Wait();

  // Stored before the unlock: a lock that let go after the first Unlock could admit the waiter
  // with 1 still in place.
  unlocksDone = 1;
  lock.Unlock();
  unlocksDone = 2;
  lock.Unlock();
  waiter.join();
  EXPECT_EQ(seenByWaiter, 2);
}

TYPED_TEST(RecursiveLock, UnlockFromANonOwnerIsIgnored) {
  auto& lock = this->lock_;
  lock.Lock();
  std::thread intruder([&] { lock.Unlock(); });
  // The foreign Unlock has finished before the contender starts, so if it had wrongly released the
  // lock, the contender could get in early.
  intruder.join();

  std::atomic<bool> ownerReleased{false};
  bool releasedWhenAcquired = false;
  Signal contenderStarted;
  std::thread contender([&] {
    contenderStarted.Raise();
    lock.Lock();
    releasedWhenAcquired = ownerReleased.load();
    lock.Unlock();
  });
  contenderStarted.Wait();
  // Must come before the real Unlock, or the contender could acquire a correctly released lock and
  // still read false.
  ownerReleased = true;
  lock.Unlock();
  contender.join();
  EXPECT_TRUE(releasedWhenAcquired);
}

TYPED_TEST(RecursiveLock, NestedHoldsExcludeOtherThreads) {
  auto& lock = this->lock_;
  constexpr int kThreads = 4;
  constexpr int kRounds = 500;
  long counter = 0;  // deliberately unsynchronised except by the lock
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        lock.Lock();
        lock.Lock();
        ++counter;
        lock.Unlock();
        // The second increment runs after the inner unlock, when one hold remains. It would race
        // if that unlock released the lock; the expected total is 2 * 4 * 500 = 4000.
        ++counter;
        lock.Unlock();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 2L * kThreads * kRounds);
}

TEST(RecursiveMutex, DepthFollowsTheOwnersLocksAndUnlocks) {
  qx::util::RecursiveMutex m;
  m.Lock();
  m.Lock();
  EXPECT_EQ(m.HeldDepth(), 2);
  std::int32_t depthSeenElsewhere = -1;
  // The depth is that of the calling thread, so another thread sees 0 while the owner holds two
  // levels.
  std::thread other([&] { depthSeenElsewhere = m.HeldDepth(); });
  other.join();
  EXPECT_EQ(depthSeenElsewhere, 0);
  m.Unlock();
  EXPECT_EQ(m.HeldDepth(), 1);
  m.Unlock();
  EXPECT_EQ(m.HeldDepth(), 0);
}

TEST(CqxCSLock, HoldsForTheScopeAndNests) {
  Kodex::CqxCS cs;
  std::atomic<bool> scopeLeft{false};
  bool leftWhenAcquired = false;
  Signal contenderStarted;
  // Declared outside the scope so that it can be joined after outer is destroyed; joining inside
  // would deadlock, as the contender waits for outer.
  std::thread contender;
  {
    Kodex::CqxCSLock outer(cs);
    { Kodex::CqxCSLock inner(cs); }
    contender = std::thread([&] {
      contenderStarted.Raise();
      Kodex::CqxCSLock lock(cs);
      leftWhenAcquired = scopeLeft.load();
    });
    contenderStarted.Wait();
    // Set while outer still holds the lock, although inner is already gone. A contender reading
    // false would mean that inner's destructor released everything.
    scopeLeft = true;
  }
  contender.join();
  EXPECT_TRUE(leftWhenAcquired);
}

}  // namespace
