/*
 * Tests an item cache that discovers names once, then changes only through queued events applied
 * by Refresh. The factory stands in for the device side: it counts discoveries and creations, can
 * be told to throw, and keeps a probe per item name that records deletions and invalidations. Most
 * tests follow one pattern: refresh, queue events, refresh again, then look at names, reference
 * counts and probes. Several also fix what survives a failed refresh.
 */
#include "includes/hostkit/cache/ItemCache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "includes/hostkit/HResultExceptions.h"
#include "tests/framework/TestItems.h"

namespace {

using frameworktest::CountOf;
using frameworktest::TestFactory;
using hostkit::ItemCache;
using hostkit::ItemHandlePtr;

std::vector<std::string> NamesOf(ItemCache& cache) {
  std::vector<std::string> names;
  cache.GetItemNames(names);
  return names;
}

class ItemCacheTest : public ::testing::Test {
 protected:
  // The cache keeps a pointer to the factory, so the factory is declared first and outlives it.
  TestFactory factory{{"A", "B"}};
  ItemCache cache{&factory};
};

TEST_F(ItemCacheTest, NothingIsDiscoveredBeforeTheFirstRefresh) {
  // An entry put in beforehand shows that an empty cache leaves the caller's list alone.
  std::vector<std::string> names{"kept"};
  cache.GetItemNames(names);
  EXPECT_EQ(names, std::vector<std::string>{"kept"});
  EXPECT_TRUE(cache.IsEmpty());
  EXPECT_FALSE(cache.Contains("A"));
  EXPECT_EQ(factory.discoveries, 0);
}

TEST_F(ItemCacheTest, DiscoversOnceAndLaterRefreshesChangeNothing) {
  cache.Refresh();
  cache.Refresh();
  EXPECT_EQ(NamesOf(cache), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(factory.discoveries, 1);
  // Counts creation calls, not items: A and B are made in one call.
  EXPECT_EQ(factory.creations, 1);
  EXPECT_FALSE(cache.IsEmpty());
}

TEST(ItemCacheKeys, NamesAreOrderedAndComparedByteWise) {
  TestFactory factory{{"b", "\xC3\xA9", "B", "a", "AB", "A"}};
  ItemCache cache(&factory);
  cache.Refresh();
  // Sorted by unsigned byte value: 0x41 for "A", then "AB", 0x42, 0x61, 0x62 and last 0xC3. A
  // locale order would mix the cases.
  EXPECT_EQ(NamesOf(cache), (std::vector<std::string>{"A", "AB", "B", "a", "b", "\xC3\xA9"}));

  struct Case {
    const char* name;
    bool present;
  };
  // Near misses of "A": other case, longer name, trailing space and empty. None may match.
  static constexpr Case kCases[] = {{"A", true}, {"a", false}, {"AB", false}, {"A ", false}, {"", false}};
  TestFactory onlyA{{"A"}};
  ItemCache single(&onlyA);
  single.Refresh();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(single.Contains(c.name), c.present);
  }
}

TEST_F(ItemCacheTest, KeysComeFromTheItemNotTheRequestedName) {
  // The factory is asked for "A" but returns an item that calls itself "Z", and the cache must
  // file it under "Z".
  factory.renamed["A"] = "Z";
  cache.Refresh();
  EXPECT_EQ(NamesOf(cache), (std::vector<std::string>{"B", "Z"}));
  EXPECT_EQ(cache.GetItem("Z")->GetName(), "Z");
}

TEST_F(ItemCacheTest, ASecondItemForAKeyAlreadyPresentIsReleased) {
  factory.renamed["B"] = "A";
  cache.Refresh();
  EXPECT_EQ(NamesOf(cache), std::vector<std::string>{"A"});
  // Two items were made under "A"; the later one is deleted at once.
  EXPECT_EQ(factory.ProbeFor("A")->destroyed, 1);

  ItemHandlePtr first = cache.GetItem("A");
  // Adding a key that is present still makes an item, but the existing entry wins. The new one is
  // released, which takes the deletions from 1 to 2.
  cache.QueueAdded("A");
  cache.Refresh();
  EXPECT_EQ(cache.GetItem("A").get(), first.get());
  EXPECT_EQ(factory.ProbeFor("A")->destroyed, 2);
}

TEST_F(ItemCacheTest, RemovedItemStaysAliveWhileAHandleIsHeld) {
  cache.Refresh();
  ItemHandlePtr held = cache.GetItem("A");
  // One reference belongs to the cache and one to this handle; the removal below gives up only the
  // cache's.
  EXPECT_EQ(CountOf(held.get()), 2u);

  cache.QueueRemoved("A");
  cache.Refresh();
  EXPECT_FALSE(cache.Contains("A"));
  try {
    cache.GetItem("A");
    FAIL() << "no exception";
  } catch (const hostkit::ItemNotExistException& e) {
    EXPECT_EQ(e.Code(), static_cast<HRESULT>(0x80040375));
    EXPECT_NE(std::strstr(e.Payload(), "\"includes/hostkit/cache/ItemCache\""), nullptr) << e.Payload();
  }
  EXPECT_EQ(held->GetName(), "A");
  EXPECT_EQ(CountOf(held.get()), 1u);
  EXPECT_EQ(factory.ProbeFor("A")->destroyed, 0);
  held.reset();
  EXPECT_EQ(factory.ProbeFor("A")->destroyed, 1);
}

// The first refresh takes its names from discovery, so older events have nothing to add: C is not
// created, A stays and B is not invalidated.
TEST_F(ItemCacheTest, EventsQueuedBeforeTheFirstRefreshAreDropped) {
  cache.QueueAdded("C");
  cache.QueueRemoved("A");
  cache.QueueChanged("B");
  cache.Refresh();
  EXPECT_EQ(NamesOf(cache), (std::vector<std::string>{"A", "B"}));
  ASSERT_EQ(factory.requested.size(), 1u);
  EXPECT_EQ(factory.requested[0], (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(factory.ProbeFor("B")->invalidated, 0);
}

TEST_F(ItemCacheTest, RemovalIsAppliedBeforeChangeAndAddition) {
  cache.Refresh();
  // Holding the old item keeps its memory in use, so the new item can't get the same address and
  // the comparison below means something.
  const ItemHandlePtr old = cache.GetItem("A");
  cache.QueueChanged("A");
  cache.QueueRemoved("A");
  cache.QueueAdded("A");
  // Unknown names in a change or removal must be ignored without an exception.
  cache.QueueChanged("missing");
  cache.QueueRemoved("missing");
  cache.Refresh();
  EXPECT_NE(cache.GetItem("A").get(), old.get());
  // Zero fixes the order. The removal takes the old A first, the change then finds no entry, and
  // the addition makes the new A last. A change applied before the removal or after the addition
  // would count 1.
  EXPECT_EQ(factory.ProbeFor("A")->invalidated, 0);
}

TEST_F(ItemCacheTest, ChangedNamesInvalidateOncePerQueuedName) {
  cache.Refresh();
  // Duplicates are not merged: "A" is listed twice and is invalidated twice.
  cache.QueueChanged(std::vector<std::string>{"A", "B", "A"});
  cache.Refresh();
  EXPECT_EQ(factory.ProbeFor("A")->invalidated, 2);
  EXPECT_EQ(factory.ProbeFor("B")->invalidated, 1);
  // With nothing queued the count stays at 2, so an event is used up by the refresh that applies
  // it.
  cache.Refresh();
  EXPECT_EQ(factory.ProbeFor("A")->invalidated, 2);
}

TEST_F(ItemCacheTest, FailedDiscoveryIsNotRepeated) {
  factory.discoveryThrows = true;
  EXPECT_THROW(cache.Refresh(), std::runtime_error);
  factory.discoveryThrows = false;
  // Discovery counts as done even though it threw, so this refresh succeeds and leaves the cache
  // empty.
  cache.Refresh();
  EXPECT_EQ(factory.discoveries, 1);
  EXPECT_TRUE(cache.IsEmpty());
  // Later refreshes still apply newly queued events.
  cache.QueueAdded("C");
  cache.Refresh();
  EXPECT_EQ(NamesOf(cache), std::vector<std::string>{"C"});
}

TEST_F(ItemCacheTest, EventsTakenByAFailedRefreshAreLost) {
  cache.Refresh();
  cache.QueueAdded("C");
  cache.QueueRemoved("A");
  factory.creationThrows = true;
  EXPECT_THROW(cache.Refresh(), std::runtime_error);
  factory.creationThrows = false;
  // The failed refresh had already taken both events and removed A, so nothing is left to retry
  // and C never appears.
  cache.Refresh();
  EXPECT_EQ(NamesOf(cache), std::vector<std::string>{"B"});
  // One call for the first fill and one that threw; a refresh with no names to add makes none.
  EXPECT_EQ(factory.creations, 2);
}

TEST_F(ItemCacheTest, EntriesInsertedBeforeAFailingItemStay) {
  // An item without a usable name stops the fill at B, after A has been inserted.
  factory.nameless.insert("B");
  EXPECT_THROW(cache.Refresh(), std::runtime_error);
  EXPECT_EQ(NamesOf(cache), std::vector<std::string>{"A"});
  // The item that could not be keyed was released with the factory's list.
  EXPECT_EQ(factory.ProbeFor("B")->destroyed, 1);
}

TEST_F(ItemCacheTest, QueueEventDispatchesByCode) {
  enum class Effect { kAdded, kRemoved, kChanged, kNothing };
  struct Case {
    const char* what;
    std::uint32_t event;
    Effect effect;
  };
  static constexpr Case kCases[] = {
      {"added", 1, Effect::kAdded},  {"removed", 2, Effect::kRemoved}, {"changed", 3, Effect::kChanged},
      {"zero", 0, Effect::kNothing}, {"seven", 7, Effect::kNothing},   {"huge", 0xFFFFFFFFu, Effect::kNothing},
  };
  // Runs each code through both overloads, which must behave alike.
  for (bool listForm : {false, true}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.what) + (listForm ? " list" : " single"));
      // A new factory and cache for each case, so that effects don't carry over.
      TestFactory f{{"A"}};
      ItemCache subject(&f);
      subject.Refresh();
      // An addition needs a name not yet cached to be visible; the other codes act on the "A"
      // already there.
      const std::string name = c.effect == Effect::kAdded ? "C" : "A";
      if (listForm) {
        subject.QueueEvent(c.event, std::vector<std::string>{name});
      } else {
        subject.QueueEvent(c.event, name);
      }
      subject.Refresh();
      EXPECT_EQ(subject.Contains("C"), c.effect == Effect::kAdded);
      EXPECT_EQ(subject.Contains("A"), c.effect != Effect::kRemoved);
      EXPECT_EQ(f.ProbeFor("A")->invalidated, c.effect == Effect::kChanged ? 1 : 0);
    }
  }
}

// Code 4 is singled out: other unlisted codes such as 0 and 7 are ignored, while this one throws
// as it is queued, without waiting for a refresh.
TEST_F(ItemCacheTest, QueueEventFourRaisesUnexpected) {
  try {
    cache.QueueEvent(4, "A");
    FAIL() << "no exception";
  } catch (const hostkit::UnexpectedException& e) {
    EXPECT_EQ(e.Code(), static_cast<HRESULT>(0x8000FFFF));
  }
  EXPECT_THROW(cache.QueueEvent(4, std::vector<std::string>{"A"}), hostkit::UnexpectedException);
}

TEST_F(ItemCacheTest, GetItemsAddsOneReferencePerHandle) {
  cache.Refresh();
  {
    const std::vector<ItemHandlePtr> items = cache.GetItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->GetName(), "A");
    EXPECT_EQ(items[1]->GetName(), "B");
    for (const ItemHandlePtr& h : items) EXPECT_EQ(CountOf(h.get()), 2u);
  }
  const ItemHandlePtr a = cache.GetItem("A");
  // Two again, the cache's and this handle's: the handles from the block above gave their
  // references back.
  EXPECT_EQ(CountOf(a.get()), 2u);
}

TEST(ItemCacheLifetime, DestroyingTheCacheDeletesItemsNobodyHolds) {
  TestFactory factory{{"A", "B"}};
  // Declared outside the block so that it outlives the cache and ends up as B's only owner.
  ItemHandlePtr kept;
  {
    ItemCache cache(&factory);
    cache.Refresh();
    kept = cache.GetItem("B");
  }
  EXPECT_EQ(factory.ProbeFor("A")->destroyed, 1);
  EXPECT_EQ(factory.ProbeFor("B")->destroyed, 0);
  EXPECT_EQ(CountOf(kept.get()), 1u);
}

TEST(ItemHandle, CountsAndDeletesTheItemOnce) {
  auto probe = std::make_shared<frameworktest::ItemProbe>();
  // detach hands the single reference to the raw pointer, so the test must release it itself.
  hostkit::ItemHandle* raw = frameworktest::MakeItem("A", probe).detach();
  EXPECT_EQ(raw->AddRef(), 2u);
  EXPECT_EQ(raw->Release(), 1u);
  {
    ItemHandlePtr copy = ItemHandlePtr::Share(raw);
    ItemHandlePtr second = copy;
    // One raw reference plus two handles. Both handles end with the block, which leaves 1.
    EXPECT_EQ(CountOf(raw), 3u);
  }
  EXPECT_EQ(probe->destroyed, 0);
  // The last release deletes the item, so raw must not be used after this. The probe is owned
  // separately and can still be read.
  EXPECT_EQ(raw->Release(), 0u);
  EXPECT_EQ(probe->destroyed, 1);
}

}  // namespace
