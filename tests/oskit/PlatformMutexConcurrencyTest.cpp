/*
 * Has four threads raise one plain counter while each holds the mutex twice. A lost update would
 * leave the total below 80000.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "includes/oskit/quarks/synchronization.h"

namespace {

TEST(PlatformMutexConcurrency, NestedHoldsSerialiseAllThreads) {
  StatusBlock status;
  nOSKIT000::tPlatformMutex mutex(&status);
  ASSERT_TRUE(mutex.IsInitialised());
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  long counter = 0;  // guarded by mutex only
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        std::lock_guard<nOSKIT000::tPlatformMutex> outer(mutex);
        // The inner guard is released first, and that must not free the mutex while the outer
        // guard still holds it.
        std::lock_guard<nOSKIT000::tPlatformMutex> inner(mutex);
        const long seen = counter;
        counter = seen + 1;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, static_cast<long>(kThreads) * kRounds);
}

}  // namespace
