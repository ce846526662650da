// Clones taken while other threads write: each clone is one moment of the source.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/propertybag/BagTestSupport.h"

namespace {

using bagtest::CloneOf;
using bagtest::NewBag;
using bagtest::StringOf;

TEST(PropertyBagCloneConcurrency, ClonesWithoutLockSeeWholeUpdates) {
  constexpr int kWriters = 3;
  constexpr int kRounds = 300;
  constexpr int kClones = 200;
  auto bag = NewBag();
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&bag, w] {
      const ULONG first = 0x1000u * (w + 1);
      for (int n = 0; n < kRounds; ++n) {
        const std::wstring text = std::to_wstring(n);
        EXPECT_EQ(bag->Lock(), S_OK);
        EXPECT_EQ(bag->SetInt(first, n), S_OK);
        EXPECT_EQ(bag->SetString(first + 1, text.c_str()), S_OK);
        EXPECT_EQ(bag->Unlock(), S_OK);
      }
    });
  }
  std::atomic<int> mismatches{0};
  threads.emplace_back([&] {
    for (int c = 0; c < kClones; ++c) {
      ComPtr<ItqSysPropertyBag> copy;
      ASSERT_EQ(bag->Clone(copy.put()), S_OK);
      for (int w = 0; w < kWriters; ++w) {
        const ULONG first = 0x1000u * (w + 1);
        std::int32_t n = -1;
        if (copy->GetInt(first, &n) != S_OK) {
          if (copy->Exists(first + 1) != S_FALSE) ++mismatches;
          continue;
        }
        if (StringOf(copy.get(), first + 1) != std::to_wstring(n)) ++mismatches;
      }
    }
  });
  for (auto& t : threads) t.join();
  EXPECT_EQ(mismatches, 0);
}

// Clones share the values of their source until one of them writes. Threads that
// clone, write their clone and drop it, while the source changes, must each see only
// their own writes, and the values must outlive whichever bag drops them last.
TEST(PropertyBagCloneConcurrency, SharingClonesWrittenAndDroppedOnManyThreads) {
  constexpr int kCloners = 4;
  constexpr int kRounds = 400;
  auto source = NewBag();
  ASSERT_EQ(source->SetInt(0x1000, 0), S_OK);
  ASSERT_EQ(source->SetString(0x2000, L"source"), S_OK);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    for (int n = 1; n <= kRounds; ++n) EXPECT_EQ(source->SetInt(0x1000, n), S_OK);
  });
  for (int c = 0; c < kCloners; ++c) {
    threads.emplace_back([&, c] {
      const std::wstring mine = L"clone " + std::to_wstring(c);
      for (int n = 0; n < kRounds; ++n) {
        auto copy = CloneOf(source.get());
        auto second = CloneOf(copy.get());  // shares with the first until either writes
        ASSERT_TRUE(copy && second);
        ASSERT_EQ(copy->SetString(0x2000, mine.c_str()), S_OK);
        if (StringOf(copy.get(), 0x2000) != mine || StringOf(second.get(), 0x2000) != L"source") ++wrong;
        copy.reset();
        ASSERT_EQ(second->SetInt(0x3000, n), S_OK);
        std::int32_t read = -1;
        if (second->GetInt(0x3000, &read) != S_OK || read != n) ++wrong;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(StringOf(source.get(), 0x2000), L"source");
  EXPECT_EQ(source->Exists(0x3000), S_FALSE);
}

}  // namespace
