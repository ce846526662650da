// Clones taken while other threads write: each clone is one moment of the source.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/propertybag/BagTestSupport.h"

namespace {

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

}  // namespace
