/*
 * Drives the address cache with a hand-moved clock and a counting reader, so expiry is tested
 * without waiting. A list is read again only once its age exceeds the lifetime.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "source/features/firmware/UpdateIdentifier.h"

namespace {

using nQxControllerSysApiExpert_16_2::AdapterAddressCache;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

// A clock the test moves and a reader that counts its reads.
struct FakeSystem {
  // The callbacks made by MakeCache hold this object's address, so it must outlive the cache and
  // stay where it is.
  Clock::time_point now{};
  int reads = 0;

  AdapterAddressCache MakeCache(seconds lifetime) {
    return AdapterAddressCache(
        lifetime,
        [this] {
          ++reads;
          // The last digit carries the read count, so the text shows which read a list came from.
          return std::vector<std::string>{"0a:00:00:00:00:0" + std::to_string(reads % 10)};
        },
        [this] { return now; });
  }
};

TEST(AdapterAddressCacheTest, ListIsReusedUntilItIsOlderThanItsLifetime) {
  FakeSystem system;
  AdapterAddressCache cache = system.MakeCache(seconds(10));
  EXPECT_EQ(cache.Addresses(), std::vector<std::string>{"0a:00:00:00:00:01"});
  // An age of exactly 10 seconds still counts as fresh; one nanosecond more does not.
  system.now += seconds(10);
  EXPECT_EQ(cache.Addresses(), std::vector<std::string>{"0a:00:00:00:00:01"});
  EXPECT_EQ(system.reads, 1);

  system.now += std::chrono::nanoseconds(1);
  EXPECT_EQ(cache.Addresses(), std::vector<std::string>{"0a:00:00:00:00:02"});
  EXPECT_EQ(system.reads, 2);

  // The new list's age counts from its own read.
  system.now += seconds(10);
  cache.Addresses();
  EXPECT_EQ(system.reads, 2);
}

TEST(AdapterAddressCacheTest, LifetimeZeroReadsAgainWheneverTimeHasPassed) {
  FakeSystem system;
  AdapterAddressCache cache = system.MakeCache(seconds(0));
  cache.Addresses();
  cache.Addresses();
  // The clock stood still, so the age was zero, which is not greater than a lifetime of zero.
  EXPECT_EQ(system.reads, 1);
  system.now += std::chrono::milliseconds(1);
  cache.Addresses();
  EXPECT_EQ(system.reads, 2);
}

}  // namespace
