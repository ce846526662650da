#include "includes/hostkit/SyncNotificationHandler.h"

#include <gtest/gtest.h>

#include <memory>

#include "includes/hostkit/ComPtr.h"
#include "tests/framework/CountingSink.h"

namespace {

using frameworktest::CountingSink;
using frameworktest::SinkProbe;

// Only passed through to the sink, never called.
ItqSysExpert* const kOwner = reinterpret_cast<ItqSysExpert*>(static_cast<std::uintptr_t>(0x1000));

class SyncNotificationHandlerTest : public ::testing::Test {
 protected:
  // Adopt takes over the reference the new sink starts with, so the count is 1 here and 2 once the
  // handler has the sink as well.
  void SetUp() override { sink = ComPtr<CountingSink>::Adopt(new CountingSink(&probe)); }

  // Declared before sink and handler and therefore destroyed after them: the sink keeps a pointer
  // to this probe.
  SinkProbe probe;
  ComPtr<CountingSink> sink;
  hostkit::SyncNotificationHandler handler{kOwner};
};

TEST_F(SyncNotificationHandlerTest, WithoutASinkNothingIsDelivered) {
  EXPECT_FALSE(handler.IsConnected());
  handler.Notify(3, std::string("A"));
  handler.Notify(1, std::vector<std::string>{"A"});
  EXPECT_TRUE(probe.deliveries.empty());
}

TEST_F(SyncNotificationHandlerTest, DeliversOnceWithOwnerEventAndNamesInOrder) {
  handler.SetSink(sink.get());
  EXPECT_TRUE(handler.IsConnected());
  EXPECT_EQ(sink->Count(), 2u);
  // The bytes C3 84 are UTF-8 for U+00C4, so the second name shows that names are converted, not
  // widened byte by byte.
  handler.Notify(1, std::vector<std::string>{"A", "B\xC3\x84"});
  ASSERT_EQ(probe.deliveries.size(), 1u);
  EXPECT_EQ(probe.deliveries[0].source, kOwner);
  EXPECT_EQ(probe.deliveries[0].event, 1u);
  EXPECT_EQ(probe.deliveries[0].names, (std::vector<std::wstring>{L"A", L"B\u00C4"}));
  EXPECT_EQ(sink->Count(), 2u);
}

TEST_F(SyncNotificationHandlerTest, SingleNamesAndEmptyListsAreDelivered) {
  handler.SetSink(sink.get());
  handler.Notify(3, std::string("A"));
  // An empty list still counts as a delivery; the sink gets an enumerator without names.
  handler.Notify(2, std::vector<std::string>{});
  ASSERT_EQ(probe.deliveries.size(), 2u);
  EXPECT_EQ(probe.deliveries[0].names, std::vector<std::wstring>{L"A"});
  EXPECT_EQ(probe.deliveries[1].event, 2u);
  EXPECT_TRUE(probe.deliveries[1].names.empty());
}

TEST_F(SyncNotificationHandlerTest, ASinkMayKeepTheEnumerator) {
  ComPtr<ItqSysEnumStringList> kept;
  sink->onNotify = [&kept](ItqSysEnumStringList* items) { kept = ComPtr<ItqSysEnumStringList>::Share(items); };
  handler.SetSink(sink.get());
  handler.Notify(1, std::vector<std::string>{"A", "B"});
  ASSERT_TRUE(kept);
  // Reset returns to the first name, wherever the enumerator stood after the delivery.
  ASSERT_EQ(kept->Reset(), S_OK);
  BSTR name = nullptr;
  ASSERT_EQ(kept->Next(1, &name, nullptr), S_OK);
  hostapi::BStrHolder held(name);
  EXPECT_STREQ(held.get(), L"A");
  // The handler gave its own reference back: ours is the only one left.
  kept->AddRef();
  EXPECT_EQ(kept->Release(), 1u);
}

TEST_F(SyncNotificationHandlerTest, ReplacingAndClearingReleaseEachSinkOnce) {
  SinkProbe secondProbe;
  ComPtr<CountingSink> second = ComPtr<CountingSink>::Adopt(new CountingSink(&secondProbe));
  handler.SetSink(sink.get());
  handler.SetSink(second.get());
  EXPECT_EQ(sink->Count(), 1u);
  EXPECT_EQ(second->Count(), 2u);
  handler.Notify(1, std::string("A"));
  EXPECT_TRUE(probe.deliveries.empty());
  EXPECT_EQ(secondProbe.deliveries.size(), 1u);

  // Setting the sink that is already set must leave the count at 2, neither adding a reference nor
  // losing one.
  handler.SetSink(second.get());
  EXPECT_EQ(second->Count(), 2u);
  handler.ClearSink();
  EXPECT_FALSE(handler.IsConnected());
  EXPECT_EQ(second->Count(), 1u);
  // Clearing an empty handler must not release the sink a second time.
  handler.ClearSink();
  EXPECT_EQ(second->Count(), 1u);
}

TEST_F(SyncNotificationHandlerTest, DestructionReleasesTheSink) {
  {
    hostkit::SyncNotificationHandler local(kOwner);
    local.SetSink(sink.get());
    EXPECT_EQ(sink->Count(), 2u);
  }
  EXPECT_EQ(sink->Count(), 1u);
}

TEST_F(SyncNotificationHandlerTest, ASinkThatClearsItselfStaysAliveUntilDeliveryReturns) {
  ULONG countAfterClear = 0;
  bool destroyedDuringCall = true;
  CountingSink* raw = sink.get();
  raw->onNotify = [&](ItqSysEnumStringList*) {
    handler.ClearSink();
    EXPECT_FALSE(handler.IsConnected());
    destroyedDuringCall = probe.destroyed;
    countAfterClear = raw->Count();
  };
  handler.SetSink(raw);
  sink.reset();  // the handler now holds the only lasting reference
  handler.Notify(3, std::string("A"));
  EXPECT_FALSE(destroyedDuringCall);
  // ClearSink dropped the lasting reference, so this 1 is the one that Notify holds during the
  // call. When that goes, the sink is destroyed.
  EXPECT_EQ(countAfterClear, 1u);
  EXPECT_TRUE(probe.destroyed);
  EXPECT_EQ(probe.deliveries.size(), 1u);
}

TEST_F(SyncNotificationHandlerTest, ASinkMayReplaceItselfDuringDelivery) {
  SinkProbe nextProbe;
  ComPtr<CountingSink> next = ComPtr<CountingSink>::Adopt(new CountingSink(&nextProbe));
  sink->onNotify = [&](ItqSysEnumStringList*) { handler.SetSink(next.get()); };
  handler.SetSink(sink.get());
  handler.Notify(1, std::string("A"));
  handler.Notify(1, std::string("B"));
  EXPECT_EQ(probe.deliveries.size(), 1u);
  ASSERT_EQ(nextProbe.deliveries.size(), 1u);
  EXPECT_EQ(nextProbe.deliveries[0].names, std::vector<std::wstring>{L"B"});
  EXPECT_EQ(sink->Count(), 1u);
  // The handler outlives this test's locals: the next sink must not outlive its probe.
  handler.ClearSink();
}

}  // namespace
