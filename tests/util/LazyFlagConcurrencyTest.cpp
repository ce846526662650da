/*
 * Runs several threads against a lazily computed flag, a spin lock and the cached realtime query.
 * Threads wait at a StartGate so that their first calls overlap as far as possible, and their
 * results are read only after they are joined. The gate makes contention likely but does not
 * guarantee it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "qx/util/LazyFlag.h"
#include "qx/util/OnceSpinLock.h"
#include "qx/util/RealtimeKernel.h"

namespace qx::util {
namespace {

// Releases all waiting threads at once.
class StartGate {
 public:
  // The flag is set under the mutex, so a thread between its check and its sleep cannot miss the
  // wake-up.
  void Open() {
    std::lock_guard<std::mutex> lock(m_);
    open_ = true;
    cv_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(m_);
    // The predicate lets a thread that arrives after Open pass at once, and sends spurious
    // wake-ups back to sleep.
    cv_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

TEST(LazyFlag, ConcurrentFirstCallersComputeOnce) {
  for (bool value : {false, true}) {
    SCOPED_TRACE(value);
    LazyFlag flag;
    std::atomic<int> computations{0};
    StartGate gate;
    constexpr int kThreads = 8;
    // Each thread writes its own element, so the vector needs no lock; -1 marks a result that was
    // never stored.
    std::vector<int> results(kThreads, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        gate.Wait();
        results[t] = flag.Get([&] {
          ++computations;
          return value;
        });
      });
    }
    gate.Open();
    for (auto& t : threads) t.join();
    EXPECT_EQ(computations.load(), 1);
    for (int r : results) EXPECT_EQ(r, value ? 1 : 0);
    // Later callers get the stored value without computing.
    EXPECT_EQ(flag.Get([&] {
      ++computations;
      // The opposite value is returned on purpose: a second computation would show in the result
      // as well as in the count.
      return !value;
    }),
              value);
    EXPECT_EQ(computations.load(), 1);
  }
}

TEST(OnceSpinLock, TryLockSucceedsOnlyOnAFreeWord) {
  OnceSpinLock lock;
  EXPECT_TRUE(lock.TryLock());
  // The same thread already holds the lock, so this also shows that it is not recursive.
  EXPECT_FALSE(lock.TryLock());
  lock.Unlock();
  EXPECT_TRUE(lock.TryLock());
  lock.Unlock();
}

TEST(OnceSpinLock, ExcludesContendingThreads) {
  OnceSpinLock lock;
  StartGate gate;
  // A plain long makes the lock its only protection; lost increments would leave the total below 4
  // * 200 = 800.
  long counter = 0;
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      gate.Wait();
      for (int i = 0; i < kRounds; ++i) {
        lock.Lock();
        ++counter;
        lock.Unlock();
      }
    });
  }
  gate.Open();
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, long{kThreads} * kRounds);
}

TEST(RealtimeKernel, ConcurrentCallersAgree) {
  StartGate gate;
  constexpr int kThreads = 6;
  std::vector<int> results(kThreads, -1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      gate.Wait();
      results[t] = IsRealtimeKernel();
    });
  }
  gate.Open();
  for (auto& t : threads) t.join();
  for (int r : results) EXPECT_EQ(r, ReadRealtimeFlag("/sys/kernel/realtime") ? 1 : 0);
}

}  // namespace
}  // namespace qx::util
