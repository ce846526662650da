/*
 * Drives the item cache and item handles from several threads to check locking and reference
 * counts. RunTogether holds its workers at a spin barrier so that their work overlaps, then joins
 * them before the tests check the totals. The checks after the join rely on that: no worker is
 * still changing anything.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "includes/hostkit/HResultExceptions.h"
#include "includes/hostkit/cache/ItemCache.h"
#include "tests/framework/TestItems.h"

namespace {

using frameworktest::TestFactory;
using hostkit::ItemCache;
using hostkit::ItemHandlePtr;

constexpr int kThreads = 6;
// Must stay even: the last round is then 299, an odd one, which queues a removal. An odd number of
// rounds would leave each thread's own item in the cache.
constexpr int kRounds = 300;

// Starts all workers at once and joins them.
template <class Work>
void RunTogether(int threads, Work work) {
  std::atomic<int> ready{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    // The index is copied because the loop goes on changing it. The rest is taken by reference,
    // which holds since the join comes before this function returns.
    pool.emplace_back([&, t] {
      ++ready;
      while (ready.load() < threads) std::this_thread::yield();
      work(t);
    });
  }
  for (std::thread& th : pool) th.join();
}

TEST(ItemCacheConcurrency, RefreshesQueuesAndLookupsFromSeveralThreads) {
  TestFactory factory{{"A", "B"}};
  ItemCache cache(&factory);
  std::atomic<int> missing{0};
  RunTogether(kThreads, [&](int t) {
    // Gives each thread a name of its own, "T0" to "T5", so that no thread undoes another's
    // events.
    const std::string own = "T" + std::to_string(t);
    for (int i = 0; i < kRounds; ++i) {
      cache.Refresh();
      // Each thread flips its own item in and out; A and B stay throughout.
      if (i % 2 == 0) {
        cache.QueueEvent(1, own);
      } else {
        cache.QueueRemoved(own);
      }
      cache.QueueChanged("A");
      try {
        ItemHandlePtr a = cache.GetItem("A");
        EXPECT_EQ(a->GetName(), "A");
      } catch (const hostkit::ItemNotExistException&) {
        ++missing;  // only before the first refresh finished, which Refresh above rules out
      }
      std::vector<std::string> names;
      cache.GetItemNames(names);
      // A lower bound only, as other threads' items come and go.
      EXPECT_GE(names.size(), 2u);
      for (const ItemHandlePtr& h : cache.GetItems()) EXPECT_FALSE(h->GetName().empty());
    }
  });
  // Applies events that were queued after the last refresh inside the threads; without it a final
  // removal could still be pending.
  cache.Refresh();
  EXPECT_EQ(missing, 0);
  // All the concurrent refreshes together may run discovery just once.
  EXPECT_EQ(factory.discoveries, 1);
  EXPECT_TRUE(cache.Contains("A"));
  EXPECT_TRUE(cache.Contains("B"));
  // Every thread's last event was a removal.
  for (int t = 0; t < kThreads; ++t) EXPECT_FALSE(cache.Contains("T" + std::to_string(t)));
}

TEST(ItemCacheConcurrency, AFailedRefreshReleasesTheCacheLock) {
  TestFactory factory{{"A"}};
  factory.discoveryThrows = true;
  ItemCache cache(&factory);
  EXPECT_THROW(cache.Refresh(), std::runtime_error);
  bool empty = false;
  // Asked from a second thread, because a recursive lock left held would let its own thread in
  // again and hide the problem. With the lock still held, the join would not return.
  std::thread other([&] { empty = cache.IsEmpty(); });
  other.join();
  EXPECT_TRUE(empty);
}

TEST(ItemHandleConcurrency, HandlesReleasedOnOtherThreadsDeleteTheItemOnce) {
  auto probe = std::make_shared<frameworktest::ItemProbe>();
  std::vector<std::vector<ItemHandlePtr>> perThread(kThreads);
  {
    // Goes out of scope before the threads start, so the final release happens on a worker.
    ItemHandlePtr item = frameworktest::MakeItem("A", probe);
    for (auto& copies : perThread) copies.assign(kRounds, item);
  }
  RunTogether(kThreads, [&](int t) {
    for (ItemHandlePtr& h : perThread[t]) {
      // Keeps the item alive past the reset below, so GetName has a valid object.
      ItemHandlePtr extra = h;
      h.reset();
      EXPECT_EQ(extra->GetName(), "A");
    }
  });
  // 6 threads with 300 handles each release 1800 references, and exactly one of them deletes the
  // item.
  EXPECT_EQ(probe->destroyed, 1);
}

TEST(ItemHandleConcurrency, CacheEntryRemovedWhileOtherThreadsUseTheirHandles) {
  TestFactory factory{{"A"}};
  ItemCache cache(&factory);
  cache.Refresh();
  std::vector<ItemHandlePtr> held;
  for (int t = 0; t < kThreads; ++t) held.push_back(cache.GetItem("A"));
  cache.QueueRemoved("A");
  RunTogether(kThreads + 1, [&](int t) {
    // With 6 holders, worker 6 is the seventh thread and applies the queued removal while the
    // others read.
    if (t == kThreads) {
      cache.Refresh();
      return;
    }
    for (int i = 0; i < kRounds; ++i) EXPECT_EQ(held[t]->GetName(), "A");
    // Each worker resets only its own element, so the vector needs no lock.
    held[t].reset();
  });
  EXPECT_FALSE(cache.Contains("A"));
  EXPECT_EQ(factory.ProbeFor("A")->destroyed, 1);
}

}  // namespace
