// The bag across threads: the explicit lock, locked clones and shared enumerator snapshots.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/propertybag/BagTestSupport.h"

namespace {

using bagtest::NewBag;

// Returns once the other thread is running, which is just before it calls the bag; it may not be
// waiting on the lock yet.
void WaitFor(const std::atomic<bool>& flag) {
  while (!flag.load()) std::this_thread::yield();
}

// Locks twice on one thread to show that holds are counted: the write from the other thread must
// stay out after the first Unlock and go through only after the second.
TEST(PropertyBagLockConcurrency, OtherThreadsWaitUntilTheMatchingUnlock) {
  auto bag = NewBag();
  ASSERT_EQ(bag->Lock(), S_OK);
  ASSERT_EQ(bag->Lock(), S_OK);
  std::atomic<bool> started{false};
  std::atomic<bool> done{false};
  // A plain variable is enough because it is read only after join, which orders the other thread's
  // write before the read.
  HRESULT otherResult = E_UNEXPECTED;
  std::thread other([&] {
    started = true;
    otherResult = bag->SetInt(1, 5);
    done = true;
  });
  WaitFor(started);
  // Work of our own that the other thread's write would show up in.
  ASSERT_EQ(bag->SetInt(2, 7), S_OK);
  std::int32_t value = 0;
  EXPECT_EQ(bag->GetInt(1, &value), QX_E_NOT_FOUND);
  EXPECT_EQ(bagtest::AllTags(bag.get()), (std::vector<ULONG>{2}));
  // A correct bag can never fail this check, however the threads are scheduled, since the write
  // cannot finish while the lock is held.
  EXPECT_FALSE(done);
  ASSERT_EQ(bag->Unlock(), S_OK);
  // Still held once: the other thread must still be waiting.
  EXPECT_EQ(bag->Exists(1), S_FALSE);
  EXPECT_FALSE(done);
  ASSERT_EQ(bag->Unlock(), S_OK);
  other.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(otherResult, S_OK);
  EXPECT_EQ(bag->GetInt(1, &value), S_OK);
  EXPECT_EQ(value, 5);
}

// The other thread's Unlock has to wait for the holder like any other call. By the time it gets
// in, the hold count is back to zero, so it reports E_FAIL and takes nothing away.
TEST(PropertyBagLockConcurrency, AnotherThreadCannotUnlockTheHolder) {
  auto bag = NewBag();
  ASSERT_EQ(bag->Lock(), S_OK);
  std::atomic<bool> started{false};
  std::atomic<bool> done{false};
  HRESULT otherResult = E_UNEXPECTED;
  std::thread other([&] {
    started = true;
    otherResult = bag->Unlock();
    done = true;
  });
  WaitFor(started);
  ASSERT_EQ(bag->SetInt(1, 1), S_OK);
  EXPECT_FALSE(done);
  ASSERT_EQ(bag->Unlock(), S_OK);
  other.join();
  EXPECT_EQ(otherResult, E_FAIL) << "the hold was ours, and it is already given back";
  EXPECT_EQ(bag->Unlock(), E_FAIL);
  EXPECT_EQ(bag->Exists(1), S_OK);
}

TEST(PropertyBagLockConcurrency, ClonesTakenUnderLockSeeWholeUpdates) {
  constexpr int kWriters = 4;
  constexpr int kRounds = 200;
  constexpr int kClones = 100;
  auto bag = NewBag();
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&bag, w] {
      const ULONG first = 0x1000u * (w + 1);
      for (int n = 0; n < kRounds; ++n) {
        // The pair is written as one update.
        ASSERT_EQ(bag->Lock(), S_OK);
        EXPECT_EQ(bag->SetInt(first, n), S_OK);
        EXPECT_EQ(bag->SetInt(first + 1, n), S_OK);
        ASSERT_EQ(bag->Unlock(), S_OK);
      }
    });
  }
  std::atomic<int> mismatches{0};
  threads.emplace_back([&] {
    for (int c = 0; c < kClones; ++c) {
      ComPtr<ItqSysPropertyBag> copy;
      ASSERT_EQ(bag->Lock(), S_OK);
      // The result is checked only after Unlock. An assertion that returned while the lock was
      // held would leave the writers blocked and the joins below waiting forever.
      const HRESULT hr = bag->Clone(copy.put());
      ASSERT_EQ(bag->Unlock(), S_OK);
      ASSERT_EQ(hr, S_OK);
      for (int w = 0; w < kWriters; ++w) {
        const ULONG first = 0x1000u * (w + 1);
        // Different starting values, so two getters that claimed success without writing would
        // count as a mismatch.
        std::int32_t a = -1, b = -2;
        const HRESULT ha = copy->GetInt(first, &a);
        const HRESULT hb = copy->GetInt(first + 1, &b);
        // Both values missing is fine, as the clone may come before this writer's first round. One
        // without the other, or two different numbers, means a half-written pair.
        if (ha != hb || (ha == S_OK && a != b)) ++mismatches;
      }
    }
  });
  for (auto& t : threads) t.join();
  EXPECT_EQ(mismatches, 0);
  for (int w = 0; w < kWriters; ++w) {
    std::int32_t last = 0;
    EXPECT_EQ(bag->GetInt(0x1000u * (w + 1), &last), S_OK);
    // Each writer owns its tags and counts up, so its last round, 199, must be what remains.
    EXPECT_EQ(last, kRounds - 1);
  }
}

TEST(PropertyBagLockConcurrency, SharedSnapshotLivesUntilTheLastEnumerator) {
  constexpr int kClones = 8;
  auto bag = NewBag();
  for (ULONG tag = 1; tag <= 50; ++tag) ASSERT_EQ(bag->SetUInt(tag, tag), S_OK);
  ComPtr<ItqSysEnumPropertyTag> first;
  ASSERT_EQ(bag->EnumPropertyTags(first.put()), S_OK);
  std::vector<ComPtr<ItqSysEnumPropertyTag>> clones(kClones);
  for (auto& c : clones) ASSERT_EQ(first->Clone(c.put()), S_OK);
  // The enumerators must keep the snapshot alive without the bag.
  bag.reset();

  std::vector<std::vector<ULONG>> seen(kClones);
  std::vector<std::thread> threads;
  for (int i = 0; i < kClones; ++i) {
    threads.emplace_back([&, i] {
      // Each thread uses only its own slot in clones and seen. Both vectors have their full size
      // beforehand, so nothing is moved while the threads run.
      ComPtr<ItqSysEnumPropertyTag> mine = std::move(clones[i]);
      seen[i] = bagtest::Drain(mine.get());
    });  // each thread releases its clone, racing the others and the first
  }
  first.reset();
  for (auto& t : threads) t.join();
  for (const auto& tags : seen) {
    // Asserted, not just expected, because front and back need a list that is not empty.
    ASSERT_EQ(tags.size(), 50u);
    EXPECT_EQ(tags.front(), 1u);
    EXPECT_EQ(tags.back(), 50u);
  }
}

}  // namespace
