// The framework's item-directed expert operations over a real item cache, with an
// item and factory of the test's own, so the deferred-tag paths can be reached.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "includes/hostkit/AsyncNotificationHandler.h"
#include "includes/hostkit/AutoTaskQueue.h"
#include "includes/hostkit/HResultExceptions.h"
#include "includes/hostkit/cache/ItemCache.h"
#include "includes/hostkit/cache/ItemCacheExpert.h"
#include "propertybag/CtqDynamicPropertyBag.h"

namespace {

using hostkit::ItemHandlePtr;

// The tags exercise the states that TestItem::GetAttributeState reports: this one is 1, available
// now, and the two deferred ones are 2, needing UpdateAttributes. Any other tag is 0.
constexpr std::uint32_t kCurrentTag = 0x01001000;
constexpr std::uint32_t kDeferredTagA = 0x02001000;
constexpr std::uint32_t kDeferredTagB = 0x02002000;

// What the test items did, in order, across all items.
struct Journal {
  // Entries have the form item.method, for example alpha.Invalidate, so one list shows the order
  // of calls across items.
  std::vector<std::string> calls;
  // One entry for each UpdateAttributes call, holding the tags exactly as they were passed.
  std::vector<std::vector<std::uint32_t>> updatedTags;
  // Raised by the item's constructor and lowered by its destructor, so tests can see when the last
  // reference to an item goes.
  int itemsAlive = 0;
};

// A scripted item that writes its calls to the shared journal and returns values built from its
// arguments, so a test can tell which item was reached and with what. It keeps a real property
// bag, so refreshes show in the bags handed out.
class TestItem final : public hostkit::Item {
 public:
  TestItem(std::string name, Journal* journal, bool reportsChange)
      : name_(std::move(name)), journal_(journal), reportsChange_(reportsChange) {
    ++journal_->itemsAlive;
    CtqDynamicPropertyBagObject* bag = nullptr;
    if (CtqDynamicPropertyBagObject::CreateInstance(&bag) != S_OK) throw std::bad_alloc();
    bag_ = ComPtr<ItqSysPropertyBag4>::Share(bag);
  }
  ~TestItem() override { --journal_->itemsAlive; }

  // State 2 is what sends a tag down the deferred path. A tag in state 0 is neither refreshed nor
  // reported as an error.
  std::uint32_t GetAttributeState(std::uint32_t tag) override {
    if (tag == kCurrentTag) return 1;
    if (tag == kDeferredTagA || tag == kDeferredTagB) return 2;
    return 0;
  }
  void Invalidate() override { Log("Invalidate"); }
  void UpdateProperties() override {
    Log("UpdateProperties");
    // Stores the number of refreshes so far: 1 after the first call, 2 after the second. A test
    // can read from a bag how often its item was refreshed.
    bag_->SetUInt(kCurrentTag, ++refreshes_);
  }
  // Writes the tags whatever it returns. The result tells the expert whether anything changed,
  // which decides if the foreground path sends a notification.
  bool UpdateAttributes(const std::vector<std::uint32_t>& tags) override {
    Log("UpdateAttributes");
    journal_->updatedTags.push_back(tags);
    for (const std::uint32_t tag : tags) bag_->SetBool(tag, 1);
    return reportsChange_;
  }
  // Hands out a clone, so later refreshes of bag_ do not write to a bag the caller already holds.
  // detach() gives the reference to the caller, who has to release it.
  ItqSysPropertyBag4* GetPropertyBag() override {
    Log("GetPropertyBag");
    ComPtr<ItqSysPropertyBag> copy;
    bag_->Clone(copy.put());
    ComPtr<ItqSysPropertyBag4> bag;
    copy.As(bag);
    return bag.detach();
  }
  std::string GetName() override { return name_; }
  void DiagnosticRequest1(std::uint32_t) override {}
  void SelfTest(std::uint32_t mode, std::string& result) override {
    Log("SelfTest");
    result = name_ + " mode " + std::to_string(mode);
  }
  void DiagnosticRequest3(std::string&) override {}
  std::string BeginFirmwareUpdate(bool, std::uint32_t kind, const std::string& fileType, std::uint32_t,
                                  IUnknown*) override {
    // Kind 3 with file type .bin on alpha gives alpha:3.bin, which shows that both arguments
    // arrived.
    return name_ + ":" + std::to_string(kind) + fileType;
  }
  void UpdateFirmware(const std::string& token, bool, const std::string&, IUnknown*, bool& skipped) override {
    // The token steers the output, so a test can see that both the token and the skipped flag pass
    // through the expert.
    skipped = token == "skip";
  }
  void FirmwareRequest3(const std::string&, bool, const std::string&, bool&) override {}
  void FirmwareRequest4(const std::string&) override {}
  void GetFirmwareUpdateStatus(std::uint32_t& state, std::uint32_t& progress, std::string& text) override {
    state = 4;
    progress = 0xFFFFFFFFu;
    text = name_;
  }

 private:
  void Log(const char* what) { journal_->calls.push_back(name_ + "." + what); }

  std::string name_;
  // Not owned. The journal has to outlive every item, since the destructor still writes to it.
  Journal* journal_;
  bool reportsChange_;
  ComPtr<ItqSysPropertyBag4> bag_;
  std::uint32_t refreshes_ = 0;
};

// Creates the items for the cache, counts discoveries and passes the reportsChange setting on to
// each new item.
class TestFactory final : public hostkit::ItemFactory {
 public:
  TestFactory(std::vector<std::string> names, Journal* journal) : names_(std::move(names)), journal_(journal) {}

  std::vector<std::string> DiscoverItemNames() override {
    ++discoveries;
    return names_;
  }
  std::vector<ItemHandlePtr> CreateItems(const std::vector<std::string>& names) override {
    std::vector<ItemHandlePtr> items;
    for (const std::string& name : names)
      items.push_back(ItemHandlePtr::Make(std::make_unique<TestItem>(name, journal_, reportsChange)));
    return items;
  }

  int discoveries = 0;
  // Copied into each item when it is created, so a test has to set it before the first request
  // that fills the cache.
  bool reportsChange = true;

 private:
  std::vector<std::string> names_;
  Journal* journal_;
};

// The host's side of notifications: connected, recording each delivery.
class RecordingHandler final : public hostkit::NotificationHandler {
 public:
  struct Delivery {
    std::uint32_t event;
    std::vector<std::string> names;
  };
  // Wraps the single name in a vector so that both forms of notification are recorded alike.
  void Notify(std::uint32_t event, const std::string& name) override { Notify(event, std::vector{name}); }
  void Notify(std::uint32_t event, const std::vector<std::string>& names) override {
    deliveries.push_back({event, names});
  }
  bool IsConnected() override { return true; }

  std::vector<Delivery> deliveries;
};

// Takes every posted task so the test can run it later.
class CollectingQueue final : public hostkit::TaskQueue {
 public:
  // The task list belongs to the fixture, not to the queue, so tests can inspect and run what was
  // posted.
  explicit CollectingQueue(std::vector<std::unique_ptr<hostkit::Task>>* tasks) : tasks_(tasks) {}
  // Moves the task out of the caller's TaskPtr; from here on the list owns it, along with whatever
  // the task holds.
  void Post(hostkit::TaskPtr& task) override { tasks_->push_back(std::move(task.task)); }

 private:
  std::vector<std::unique_ptr<hostkit::Task>>* tasks_;
};

struct Outcome {
  bool raised = false;
  HRESULT code = S_OK;
  std::string payload;
};

// Runs the operation and turns an HResultException into a value that can be checked. Other
// exceptions pass through and fail the test. A null payload becomes an empty string.
template <class F>
Outcome Capture(F&& operation) {
  try {
    operation();
  } catch (const hostkit::HResultException& e) {
    return {true, e.Code(), e.Payload() != nullptr ? e.Payload() : ""};
  }
  return {};
}

class ItemCacheExpertTest : public ::testing::Test {
 protected:
  // Without this call the queue stays detached and posted tasks are dropped, which the last test
  // relies on.
  void AttachCollectingQueue() { queue_.Attach(std::make_unique<CollectingQueue>(&posted_)); }

  void RunPostedTasks() {
    // Running a task may post further ones (the deferred notification); run until none is left.
    while (!posted_.empty()) {
      // The task is moved out and its slot erased before it runs, because running it may append to
      // posted_ and invalidate references into the vector. The task is destroyed at the end of
      // each pass, releasing the item it holds.
      std::unique_ptr<hostkit::Task> task = std::move(posted_.front());
      posted_.erase(posted_.begin());
      task->Run();
    }
  }

  // Declaration order matters from here on: later members take pointers to earlier ones, and
  // destruction runs in reverse. The journal comes first so that it outlives the items held by the
  // cache and by posted tasks.
  Journal journal_;
  RecordingHandler host_;
  std::vector<std::unique_ptr<hostkit::Task>> posted_;
  // The names are deliberately out of byte order, so a sorted listing cannot come from the
  // factory's order.
  TestFactory factory_{{"beta", "alpha"}, &journal_};
  hostkit::AutoTaskQueue queue_;
  hostkit::AsyncNotificationHandler notifier_{&host_, &queue_};
  hostkit::ItemCache cache_{&factory_};
  hostkit::ItemCacheExpert expert_{&cache_, &notifier_, &queue_};
};

TEST_F(ItemCacheExpertTest, FirstNamesRequestDiscoversOnceAndListsInByteOrder) {
  // The existing entry shows that names are appended and the vector is not cleared; the second
  // request therefore adds the same two names again.
  std::vector<std::string> names{"kept"};
  expert_.GetItemNames(names);
  expert_.GetItemNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"kept", "alpha", "beta", "alpha", "beta"}));
  EXPECT_EQ(factory_.discoveries, 1);
}

TEST_F(ItemCacheExpertTest, AllPropertiesRefreshesEachItemBeforeTakingItsBag) {
  std::vector<ComPtr<ItqSysPropertyBag4>> bags;
  expert_.GetAllItemProperties(bags);
  ASSERT_EQ(bags.size(), 2u);
  // Each item is finished before the next one starts, and Invalidate is not called on this path,
  // unlike in a request for tags.
  EXPECT_EQ(journal_.calls, (std::vector<std::string>{"alpha.UpdateProperties", "alpha.GetPropertyBag",
                                                      "beta.UpdateProperties", "beta.GetPropertyBag"}));
  ULONG refreshes = 0;
  EXPECT_EQ(bags[0]->GetUInt(kCurrentTag, &refreshes), S_OK);
  EXPECT_EQ(refreshes, 1u);
}

TEST_F(ItemCacheExpertTest, ItemOperationsReachTheNamedItem) {
  std::string result;
  expert_.SelfTest("beta", 7, result);
  EXPECT_EQ(result, "beta mode 7");
  EXPECT_EQ(expert_.BeginFirmwareUpdate("alpha", true, 3, ".bin", 0, nullptr), "alpha:3.bin");
  bool skipped = false;
  expert_.UpdateFirmware("alpha", "skip", false, "", nullptr, skipped);
  EXPECT_TRUE(skipped);
  std::uint32_t state = 0, progress = 0;
  std::string text;
  expert_.GetFirmwareUpdateStatus("beta", state, progress, text);
  EXPECT_EQ(state, 4u);
  EXPECT_EQ(progress, 0xFFFFFFFFu);
  EXPECT_EQ(text, "beta");
}

TEST_F(ItemCacheExpertTest, UnknownItemFailsEveryItemOperationWithItemNotExist) {
  struct Case {
    const char* name;
    void (*call)(hostkit::ItemCacheExpert&);
  };
  static constexpr Case kCases[] = {
      {"GetItemProperties", [](hostkit::ItemCacheExpert& e) { e.GetItemProperties("Alpha"); }},
      {"GetItemPropertiesForTags",
       [](hostkit::ItemCacheExpert& e) { e.GetItemPropertiesForTags("gamma", {kDeferredTagA}, true); }},
      {"SelfTest",
       [](hostkit::ItemCacheExpert& e) {
         std::string r;
         e.SelfTest("", 0, r);
       }},
      {"BeginFirmwareUpdate",
       [](hostkit::ItemCacheExpert& e) { e.BeginFirmwareUpdate("gamma", false, 1, ".bin", 0, nullptr); }},
      {"UpdateFirmware",
       [](hostkit::ItemCacheExpert& e) {
         bool s = false;
         e.UpdateFirmware("gamma", "t", false, "", nullptr, s);
       }},
      {"GetFirmwareUpdateStatus",
       [](hostkit::ItemCacheExpert& e) {
         std::uint32_t a = 0, b = 0;
         std::string t;
         e.GetFirmwareUpdateStatus("gamma", a, b, t);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = Capture([&] { c.call(expert_); });
    EXPECT_TRUE(outcome.raised);
    EXPECT_EQ(outcome.code, QX_E_ITEM_NOT_EXIST);
  }
  EXPECT_TRUE(posted_.empty());
}

TEST_F(ItemCacheExpertTest, TagsAvailableNowGiveTheBagWithoutNotificationWhateverBackground) {
  AttachCollectingQueue();
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "background" : "foreground");
    // The journal is shared by both passes and would otherwise still hold the first one's calls.
    journal_.calls.clear();
    const ComPtr<ItqSysPropertyBag4> bag =
        expert_.GetItemPropertiesForTags("alpha", {kCurrentTag, 0x0F000000}, background);
    ASSERT_TRUE(bag);
    EXPECT_EQ(bag->Exists(kCurrentTag), S_OK);
    // Invalidate comes before UpdateProperties, so the bag is taken from values refreshed for this
    // request.
    EXPECT_EQ(journal_.calls,
              (std::vector<std::string>{"alpha.Invalidate", "alpha.UpdateProperties", "alpha.GetPropertyBag"}));
  }
  EXPECT_TRUE(posted_.empty());
  EXPECT_TRUE(host_.deliveries.empty());
  EXPECT_TRUE(journal_.updatedTags.empty());
}

TEST_F(ItemCacheExpertTest, ForegroundRefreshUpdatesOnlyDeferredTagsInOrderAndNotifiesOnChange) {
  AttachCollectingQueue();
  const ComPtr<ItqSysPropertyBag4> bag =
      expert_.GetItemPropertiesForTags("beta", {kDeferredTagB, kCurrentTag, kDeferredTagA}, false);
  ASSERT_TRUE(bag);
  EXPECT_EQ(bag->Exists(kDeferredTagB), S_OK) << "the bag is taken after the deferred refresh";
  // The request was B, current, A. The current tag is filtered out and the other two keep the
  // order of the request, in a single UpdateAttributes call.
  EXPECT_EQ(journal_.updatedTags, (std::vector<std::vector<std::uint32_t>>{{kDeferredTagB, kDeferredTagA}}));

  // The change notice travels through the asynchronous notifier: one posted delivery.
  ASSERT_EQ(posted_.size(), 1u);
  RunPostedTasks();
  ASSERT_EQ(host_.deliveries.size(), 1u);
  EXPECT_EQ(host_.deliveries[0].event, hostkit::kItemsChanged);
  EXPECT_EQ(host_.deliveries[0].names, std::vector<std::string>{"beta"});
}

TEST_F(ItemCacheExpertTest, ForegroundRefreshWithoutChangeSendsNothing) {
  AttachCollectingQueue();
  // Has to come before the first request, because the items take the setting over when they are
  // created.
  factory_.reportsChange = false;
  EXPECT_TRUE(expert_.GetItemPropertiesForTags("alpha", {kDeferredTagA}, false));
  EXPECT_EQ(journal_.updatedTags.size(), 1u);
  EXPECT_TRUE(posted_.empty());
}

TEST_F(ItemCacheExpertTest, BackgroundRefreshIsPostedAndAlwaysAnnouncesTheChange) {
  AttachCollectingQueue();
  factory_.reportsChange = false;  // the background path notifies regardless
  // With a deferred tag and background set, the caller gets no bag: the pending refresh is
  // signalled by an exception, and the notification tells the host when to ask again.
  const Outcome outcome = Capture([&] {
    expert_.GetItemPropertiesForTags("alpha", {kDeferredTagA, kCurrentTag}, true);
  });
  EXPECT_TRUE(outcome.raised);
  EXPECT_EQ(outcome.code, QX_E_REFRESH_PENDING);
  EXPECT_NE(outcome.payload.find("\"file\":\"includes/hostkit/cache/ItemCacheExpert\""), std::string::npos)
      << outcome.payload;
  EXPECT_TRUE(journal_.updatedTags.empty()) << "nothing is refreshed in the calling thread";

  // One task is waiting, the refresh itself. Running it posts the notification as a second task,
  // which RunPostedTasks picks up in the same loop.
  ASSERT_EQ(posted_.size(), 1u);
  RunPostedTasks();
  EXPECT_EQ(journal_.updatedTags, (std::vector<std::vector<std::uint32_t>>{{kDeferredTagA}}));
  ASSERT_EQ(host_.deliveries.size(), 1u);
  EXPECT_EQ(host_.deliveries[0].event, hostkit::kItemsChanged);
  EXPECT_EQ(host_.deliveries[0].names, std::vector<std::string>{"alpha"});
}

TEST_F(ItemCacheExpertTest, PostedRefreshKeepsItsItemAliveAfterTheCacheDropsIt) {
  AttachCollectingQueue();
  EXPECT_TRUE(Capture([&] { expert_.GetItemPropertiesForTags("alpha", {kDeferredTagA}, true); }).raised);
  ASSERT_EQ(posted_.size(), 1u);

  // Queuing the removal is not enough; the Refresh call that follows applies it.
  cache_.QueueRemoved("alpha");
  cache_.Refresh();
  EXPECT_FALSE(cache_.Contains("alpha"));
  // The two are beta, still in the cache, and alpha, held by the posted task alone.
  EXPECT_EQ(journal_.itemsAlive, 2) << "the posted task still holds the removed item";

  RunPostedTasks();
  // The refresh still runs on the removed item instead of being skipped.
  EXPECT_EQ(journal_.updatedTags.size(), 1u);
  posted_.clear();
  EXPECT_EQ(journal_.itemsAlive, 1);
}

// The queue is left detached here. The caller still gets the pending code, although no refresh and
// no notification follow.
TEST_F(ItemCacheExpertTest, BackgroundRefreshOnADetachedQueueIsDroppedAndReleasesTheItem) {
  EXPECT_EQ(Capture([&] { expert_.GetItemPropertiesForTags("alpha", {kDeferredTagA}, true); }).code,
            QX_E_REFRESH_PENDING);
  cache_.QueueRemoved("alpha");
  cache_.Refresh();
  // The one left is beta. If the dropped task had kept its reference to alpha, the count would be
  // 2.
  EXPECT_EQ(journal_.itemsAlive, 1) << "the dropped task took no reference with it";
  EXPECT_TRUE(journal_.updatedTags.empty());
  EXPECT_TRUE(host_.deliveries.empty());
}

}  // namespace
