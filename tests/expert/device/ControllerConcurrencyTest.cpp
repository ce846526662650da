// Host threads refreshing and copying one controller item at the same time.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tests/driver/SimulatedDriver.h"
#include "tests/expert/device/DeviceTestSupport.h"
#include "tests/support/BagValue.h"

namespace {

using devicetest::BagOf;
using qxtest::ReadValue;

constexpr int kThreads = 4;
constexpr int kRoundsPerThread = 25;

// Counts how often one attribute was read since the start of the call log, which the fixture's
// reset leaves empty of earlier tests.
std::uint64_t ReadsOf(std::uint32_t attribute) {
  std::uint64_t count = 0;
  for (std::uint32_t read : devicetest::AttributeReadsSince(0)) count += read == attribute ? 1 : 0;
  return count;
}

class ControllerConcurrencyTest : public devicetest::DeviceTest {};

TEST_F(ControllerConcurrencyTest, ConcurrentRefreshesWriteTheStaticPropertiesOnce) {
  hostkit::Item& item = CreateItem();
  // A starting gate: each thread counts itself in and yields until the number reaches 0, so the
  // refreshes overlap instead of running one after another. It must start at the number of threads
  // launched, or the wait would never end.
  std::atomic<int> waiting{kThreads};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      for (int round = 0; round < kRoundsPerThread; ++round) {
        try {
          item.UpdateProperties();
          const ComPtr<ItqSysPropertyBag4> copy = BagOf(item);
          // Copies the bag while other threads may be refreshing the same item; a missing copy
          // counts as a failure.
          if (!copy) failures.fetch_add(1);
        } catch (...) {
          // An exception leaving a thread function would terminate the whole process, so it is
          // counted here and checked after the joins.
          failures.fetch_add(1);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(ReadsOf(0x10000100), 1u) << "the model name is read by one refresh only";
  EXPECT_EQ(ReadsOf(0x2000CB00), 1u);
  // This value is read again by each refresh: 4 threads with 25 rounds make 100 reads, against a
  // single read for the static properties above.
  EXPECT_EQ(ReadsOf(0x20051400), static_cast<std::uint64_t>(kThreads * kRoundsPerThread));
  const ComPtr<ItqSysPropertyBag4> bag = BagOf(item);
  EXPECT_EQ(ReadValue(bag.get(), 0x01006000)->text, L"QX C-7200");
  EXPECT_EQ(ReadValue(bag.get(), 0x1C00A000)->text, L"2");
}

TEST_F(ControllerConcurrencyTest, StatusQueriesAndSelfTestsRunAlongsideRefreshes) {
  hostkit::Item& item = CreateItem();
  std::atomic<int> failures{0};
  std::thread refresher([&] {
    for (int round = 0; round < kRoundsPerThread; ++round) {
      try {
        item.UpdateProperties();
      } catch (...) {
        failures.fetch_add(1);
      }
    }
  });
  std::thread other([&] {
    for (int round = 0; round < kRoundsPerThread; ++round) {
      try {
        std::uint32_t state = 0;
        std::uint32_t progress = 0;
        std::string text;
        item.GetFirmwareUpdateStatus(state, progress, text);
        // No update is started in this test, so the answer must stay at these two values however
        // the refreshes interleave.
        if (state != 2u || progress != 0xFFFFFFFFu) failures.fetch_add(1);
        item.SelfTest(0, text);
      } catch (...) {
        failures.fetch_add(1);
      }
    }
  });
  refresher.join();
  other.join();
  EXPECT_EQ(failures.load(), 0);
  // Each of the 25 rounds must reach the driver exactly once, with no self-test lost or repeated.
  EXPECT_EQ(qxsim_callCount("QXCNTDRV_performSelfTest"), static_cast<std::uint64_t>(kRoundsPerThread));
}

}  // namespace
