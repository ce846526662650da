/*
 * Checks that a notification handler turns each Notify into a task on a queue instead of calling
 * the inner handler itself. A queue that stores tasks lets the tests look at the inner handler
 * before and after a task is run by hand. They also cover the cases where nothing is posted and
 * who owns the delivered names.
 */
#include "includes/hostkit/AsyncNotificationHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "includes/hostkit/AutoTaskQueue.h"
#include "includes/hostkit/FunctorTask.h"
#include "includes/hostkit/NotifyWorkItem.h"
#include "tests/framework/RecordingHandler.h"

namespace {

using frameworktest::RecordingHandler;

// Takes every posted task over, to run it later.
class KeepingQueue final : public hostkit::TaskQueue {
 public:
  // Takes ownership out of the caller's TaskPtr and runs nothing, so delivery waits until a test
  // calls Run.
  void Post(hostkit::TaskPtr& task) override { tasks.push_back(std::move(task.task)); }
  std::vector<std::unique_ptr<hostkit::Task>> tasks;
};

class AsyncNotificationHandlerTest : public ::testing::Test {
 protected:
  RecordingHandler inner;
  KeepingQueue queue;
  // Declared last because it points at the two members above, which must be built before it and
  // destroyed after it.
  hostkit::AsyncNotificationHandler handler{&inner, &queue};
};

TEST_F(AsyncNotificationHandlerTest, PostsADeliveryThatReachesTheInnerHandlerWhenRun) {
  handler.Notify(2, std::vector<std::string>{"A", "B"});
  handler.Notify(3, std::string("C"));
  ASSERT_EQ(queue.tasks.size(), 2u);
  // Still empty with two tasks queued: Notify itself delivered nothing.
  EXPECT_TRUE(inner.calls.empty());

  auto* work = dynamic_cast<hostkit::FunctorTask<hostkit::NotifyWorkItem>*>(queue.tasks[0].get());
  ASSERT_NE(work, nullptr);
  EXPECT_EQ(work->Functor().handler, &inner);

  for (const auto& task : queue.tasks) task->Run();
  ASSERT_EQ(inner.calls.size(), 2u);
  EXPECT_EQ(inner.calls[0].event, 2u);
  EXPECT_EQ(inner.calls[0].names, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(inner.calls[1].event, 3u);
  // The single-string form arrives as a list of one name.
  EXPECT_EQ(inner.calls[1].names, std::vector<std::string>{"C"});
}

TEST_F(AsyncNotificationHandlerTest, PostsNothingForAnEmptyListOrWithoutASink) {
  handler.Notify(1, std::vector<std::string>{});
  EXPECT_TRUE(queue.tasks.empty());
  // With the inner handler disconnected, both forms of Notify drop the event before it reaches the
  // queue.
  inner.connected = false;
  EXPECT_FALSE(handler.IsConnected());
  handler.Notify(1, std::vector<std::string>{"A"});
  handler.Notify(1, std::string("A"));
  EXPECT_TRUE(queue.tasks.empty());
  inner.connected = true;
  EXPECT_TRUE(handler.IsConnected());
}

TEST_F(AsyncNotificationHandlerTest, ClonedDeliveryCarriesItsOwnCopyOfTheNames) {
  std::vector<std::string> names{"A"};
  handler.Notify(1, names);
  // Changed after Notify but before Run, so a task that merely referred to the caller's vector
  // would deliver "changed".
  names[0] = "changed";
  ASSERT_EQ(queue.tasks.size(), 1u);
  const std::unique_ptr<hostkit::Task> clone = queue.tasks[0]->Clone();
  // Destroys the original task before the clone runs; the clone can't lean on the original's
  // storage.
  queue.tasks.clear();
  clone->Run();
  ASSERT_EQ(inner.calls.size(), 1u);
  EXPECT_EQ(inner.calls[0].names, std::vector<std::string>{"A"});
}

// No target is set on this queue, so the post must neither fail nor fall back to a direct call.
TEST(AsyncNotificationHandlerDetached, DeliveriesToAQueueWithoutTargetAreDropped) {
  RecordingHandler inner;
  hostkit::AutoTaskQueue queue;
  hostkit::AsyncNotificationHandler handler(&inner, &queue);
  handler.Notify(3, std::string("A"));
  EXPECT_TRUE(inner.calls.empty());
}

}  // namespace
