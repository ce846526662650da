/*
 * Makes identifiers on eight threads at once and puts them all in one set. A duplicate would
 * shrink the set below 8 * 2000 = 16000.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "source/features/firmware/UpdateIdentifier.h"

namespace {

using nQxControllerSysApiExpert_16_2::NewIdentifier;
using nQxControllerSysApiExpert_16_2::UpdateIdentifier;

TEST(UpdateIdentifierConcurrencyTest, ManyThreadsAtOnceNeverGetTheSameIdentifier) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 2000;
  std::vector<std::vector<UpdateIdentifier>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&made, t] {
      // The outer vector has its full size before the threads start and each thread touches only
      // its own element, so no lock is needed.
      made[static_cast<std::size_t>(t)].reserve(kPerThread);
      for (int i = 0; i < kPerThread; ++i) made[static_cast<std::size_t>(t)].push_back(NewIdentifier());
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::set<UpdateIdentifier> distinct;
  for (const auto& list : made) distinct.insert(list.begin(), list.end());
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kPerThread));
}

}  // namespace
