/*
 * Four threads send notifications through one handler while a fifth keeps swapping and clearing
 * its sink. After the join, the probes must report no overlapping deliveries, and both sinks must
 * be back to the test's own reference.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "includes/hostkit/ComPtr.h"
#include "includes/hostkit/SyncNotificationHandler.h"
#include "tests/framework/CountingSink.h"

namespace {

using frameworktest::CountingSink;
using frameworktest::SinkProbe;

TEST(SyncNotificationConcurrency, DeliveriesNeverOverlapAndSinksOutliveThem) {
  constexpr int kNotifiers = 4;
  constexpr int kRounds = 200;
  SinkProbe firstProbe, secondProbe;
  ComPtr<CountingSink> first = ComPtr<CountingSink>::Adopt(new CountingSink(&firstProbe));
  ComPtr<CountingSink> second = ComPtr<CountingSink>::Adopt(new CountingSink(&secondProbe));
  hostkit::SyncNotificationHandler handler(nullptr);
  handler.SetSink(first.get());

  std::atomic<int> ready{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < kNotifiers; ++t) {
    pool.emplace_back([&] {
      // Start gate: each of the five threads spins until ready reaches 5, so the loops really run
      // against each other.
      ++ready;
      while (ready.load() < kNotifiers + 1) std::this_thread::yield();
      for (int i = 0; i < kRounds; ++i) handler.Notify(3, std::string("A"));
    });
  }
  pool.emplace_back([&] {
    ++ready;
    while (ready.load() < kNotifiers + 1) std::this_thread::yield();
    for (int i = 0; i < kRounds; ++i) {
      handler.SetSink(i % 2 == 0 ? second.get() : first.get());
      // Rounds 0, 7, 14 and so on leave no sink until the next round, so notifications also meet
      // an empty handler.
      if (i % 7 == 0) handler.ClearSink();
    }
  });
  for (std::thread& th : pool) th.join();
  handler.ClearSink();

  EXPECT_EQ(firstProbe.overlaps + secondProbe.overlaps, 0);
  // A count above 1 would be a reference the handler never gave back.
  EXPECT_EQ(first->Count(), 1u);
  EXPECT_EQ(second->Count(), 1u);
  for (const SinkProbe* probe : {&firstProbe, &secondProbe}) {
    for (const auto& d : probe->deliveries) EXPECT_EQ(d.names, std::vector<std::wstring>{L"A"});
  }
}

}  // namespace
