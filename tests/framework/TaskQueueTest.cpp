/*
 * Tests the task types and the queue that forwards to an attached target, following who owns a
 * task at each step. Counting tasks and a recording target report into variables of the test, so
 * clones, runs and deletions can still be read after the objects are gone. The later tests cover
 * the empty task holder, exceptions leaving a task, and the updater that holds a reference to an
 * item and notifies a handler.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "includes/hostkit/AutoTaskQueue.h"
#include "includes/hostkit/FunctorTask.h"
#include "includes/hostkit/HResultExceptions.h"
#include "includes/hostkit/NullTask.h"
#include "includes/hostkit/TaskPtr.h"
#include "includes/hostkit/cache/AsyncAttributeUpdater.h"
#include "tests/framework/RecordingHandler.h"
#include "tests/framework/TestItems.h"

namespace {

using hostkit::AutoTaskQueue;
using hostkit::Task;
using hostkit::TaskPtr;

// Shared by a task and its clones, so destroyed is the total over all of them. It must outlive
// every task that points to it.
struct TaskCounters {
  int clones = 0;
  int runs = 0;
  int destroyed = 0;
};

class CountingTask final : public Task {
 public:
  explicit CountingTask(TaskCounters* counters) : counters_(counters) {}
  ~CountingTask() override { ++counters_->destroyed; }
  // The clone gets the same counters, not a copy, so its run and its deletion are counted together
  // with the original's.
  std::unique_ptr<Task> Clone() const override {
    ++counters_->clones;
    return std::make_unique<CountingTask>(counters_);
  }
  void Run() override { ++counters_->runs; }

 private:
  TaskCounters* counters_;
};

// Records what it is given; takes the task over only when asked to.
class RecordingQueue final : public hostkit::TaskQueue {
 public:
  RecordingQueue(bool takes, std::vector<Task*>* seen, bool* destroyed)
      : takes_(takes), seen_(seen), destroyed_(destroyed) {}
  ~RecordingQueue() override { *destroyed_ = true; }
  // The caller's holder is passed by reference: moving the task out empties it, and leaving it
  // alone means the caller still owns and deletes the task.
  void Post(TaskPtr& task) override {
    seen_->push_back(task.task.get());
    if (takes_) kept_.push_back(std::move(task.task));
  }

 private:
  bool takes_;
  // Plain addresses for comparing only; the task behind one may already be deleted when the test
  // looks at it.
  std::vector<Task*>* seen_;
  bool* destroyed_;
  std::vector<std::unique_ptr<Task>> kept_;
};

TEST(AutoTaskQueue, PostWithoutATargetNeitherClonesNorConsumes) {
  TaskCounters counters;
  AutoTaskQueue queue;
  TaskPtr task(std::make_unique<CountingTask>(&counters));
  Task* original = task.task.get();
  queue.Post(task);
  EXPECT_EQ(counters.clones, 0);
  EXPECT_EQ(counters.runs, 0);
  // With no target attached the caller keeps its task, the very same object.
  EXPECT_EQ(task.task.get(), original);
}

TEST(AutoTaskQueue, TargetReceivesAClone) {
  struct Case {
    const char* name;
    bool takes;
    // Counts clones deleted by the time Post returns: 0 if the target moved the clone into kept_,
    // 1 if it left it and the queue had to delete it.
    int destroyedAfterPost;
  };
  static constexpr Case kCases[] = {{"target keeps the clone", true, 0}, {"clone left to the queue", false, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TaskCounters counters;
    std::vector<Task*> seen;
    bool targetDestroyed = false;
    {
      AutoTaskQueue queue;
      queue.Attach(std::make_unique<RecordingQueue>(c.takes, &seen, &targetDestroyed));
      TaskPtr task(std::make_unique<CountingTask>(&counters));
      Task* original = task.task.get();
      queue.Post(task);
      ASSERT_EQ(seen.size(), 1u);
      // The target must see the clone, while the caller's holder still has the original.
      EXPECT_NE(seen[0], original);
      EXPECT_EQ(task.task.get(), original);
      EXPECT_EQ(counters.clones, 1);
      EXPECT_EQ(counters.destroyed, c.destroyedAfterPost);
    }
    // The queue deleted its target, which deleted whatever it kept.
    EXPECT_TRUE(targetDestroyed);
    // One original and one clone make 2 in both cases; 1 would be a leak.
    EXPECT_EQ(counters.destroyed, 2);
  }
}

TEST(AutoTaskQueue, StopDeletesTheTargetAndLaterPostsAreDropped) {
  TaskCounters counters;
  std::vector<Task*> seen;
  bool targetDestroyed = false;
  AutoTaskQueue queue;
  queue.Attach(std::make_unique<RecordingQueue>(true, &seen, &targetDestroyed));
  queue.Stop();
  EXPECT_TRUE(targetDestroyed);
  TaskPtr task(std::make_unique<CountingTask>(&counters));
  queue.Post(task);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(counters.clones, 0);
  // Stopping again, with the target already gone, must do no harm.
  queue.Stop();
}

TEST(AutoTaskQueue, AttachingAgainDeletesTheEarlierTarget) {
  std::vector<Task*> seenFirst, seenSecond;
  bool firstDestroyed = false, secondDestroyed = false;
  AutoTaskQueue queue;
  queue.Attach(std::make_unique<RecordingQueue>(true, &seenFirst, &firstDestroyed));
  queue.Attach(std::make_unique<RecordingQueue>(true, &seenSecond, &secondDestroyed));
  // The earlier target is deleted by the second Attach itself, not only when the queue goes.
  EXPECT_TRUE(firstDestroyed);
  EXPECT_FALSE(secondDestroyed);
  TaskPtr task(std::make_unique<hostkit::NullTask>());
  queue.Post(task);
  EXPECT_TRUE(seenFirst.empty());
  EXPECT_EQ(seenSecond.size(), 1u);
}

TEST(AutoTaskQueue, AnEmptyTaskPtrForwardsNothing) {
  std::vector<Task*> seen;
  bool destroyed = false;
  AutoTaskQueue queue;
  queue.Attach(std::make_unique<RecordingQueue>(true, &seen, &destroyed));
  TaskPtr empty;
  // The target is attached but must not be called at all, not even with a null task.
  queue.Post(empty);
  EXPECT_TRUE(seen.empty());
}

TEST(TaskPtr, DeletesWhatItStillHolds) {
  TaskCounters counters;
  {
    TaskPtr task(std::make_unique<CountingTask>(&counters));
    EXPECT_EQ(&task.Get(), task.task.get());
  }
  EXPECT_EQ(counters.destroyed, 1);
  TaskPtr empty;
  // An empty holder answers with its own nullTask member, so Get can return a reference and
  // callers may run the result without a null check.
  EXPECT_EQ(&empty.Get(), &empty.nullTask);
  empty.Get().SafeRun();
}

TEST(NullTask, ClonesToAnotherNullTask) {
  hostkit::NullTask task;
  const std::unique_ptr<Task> clone = task.Clone();
  // The cast proves the type of the clone, and the next check that it is a separate object.
  EXPECT_NE(dynamic_cast<hostkit::NullTask*>(clone.get()), nullptr);
  EXPECT_NE(clone.get(), &task);
  clone->Run();
}

TEST(Task, SafeRunSwallowsEveryException) {
  struct Case {
    const char* name;
    void (*raise)();
  };
  // Derives from nothing, so only a catch-all handler can stop it.
  struct Unrelated {};
  static constexpr Case kCases[] = {
      {"hostkit", [] { QX_THROW(hostkit::FailException); }},
      {"std", [] { throw std::runtime_error("x"); }},
      {"int", [] { throw static_cast<int>(E_OUTOFMEMORY); }},
      {"other", [] { throw Unrelated{}; }},
      {"none", [] {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    hostkit::FunctorTask<void (*)()> task(c.raise);
    EXPECT_NO_THROW(task.SafeRun());
  }
  // Run itself lets the exception through; the catching is done by SafeRun alone.
  hostkit::FunctorTask<void (*)()> failing(kCases[0].raise);
  EXPECT_THROW(failing.Run(), hostkit::FailException);
}

TEST(FunctorTask, CloneCopiesTheFunctor) {
  int calls = 0;
  // Captures calls by reference, so the copied functor raises the same counter: one run of the
  // clone and one of the original give 2.
  auto count = [&calls] { ++calls; };
  hostkit::FunctorTask<decltype(count)> task(count);
  const std::unique_ptr<Task> clone = task.Clone();
  clone->Run();
  task.Run();
  EXPECT_EQ(calls, 2);
}

TEST(AsyncAttributeUpdater, CloneHoldsItsOwnReferenceToTheItem) {
  auto probe = std::make_shared<frameworktest::ItemProbe>();
  hostkit::ItemHandlePtr item = frameworktest::MakeItem("A", probe);
  frameworktest::RecordingHandler notifier;
  {
    hostkit::FunctorTask<hostkit::AsyncAttributeUpdater> task(hostkit::AsyncAttributeUpdater(&notifier, item, {5}));
    // One reference is the test's and one the task's; the temporary updater has already given its
    // own back. The clone makes it 3, and deleting the clone 2 again.
    EXPECT_EQ(frameworktest::CountOf(item.get()), 2u);
    std::unique_ptr<Task> clone = task.Clone();
    EXPECT_EQ(frameworktest::CountOf(item.get()), 3u);
    clone.reset();
    EXPECT_EQ(frameworktest::CountOf(item.get()), 2u);
  }
  EXPECT_EQ(frameworktest::CountOf(item.get()), 1u);
  // The task kept the item alive only while it existed.
  item.reset();
  EXPECT_EQ(probe->destroyed, 1);
}

TEST(AsyncAttributeUpdater, NotifiesChangedWhateverTheUpdateReturned) {
  // The flag becomes the return value of the item's UpdateAttributes. Either way exactly one call
  // with event 3 and the item's name is expected.
  for (bool changes : {false, true}) {
    SCOPED_TRACE(changes ? "value changed" : "nothing changed");
    auto probe = std::make_shared<frameworktest::ItemProbe>();
    frameworktest::RecordingHandler notifier;
    hostkit::FunctorTask<hostkit::AsyncAttributeUpdater> task(
        hostkit::AsyncAttributeUpdater(&notifier, frameworktest::MakeItem("A", probe, changes), {0x1000, 0x2000}));
    task.Run();
    EXPECT_EQ(probe->attributeUpdates, 1);
    EXPECT_EQ(probe->lastTags, (std::vector<std::uint32_t>{0x1000, 0x2000}));
    ASSERT_EQ(notifier.calls.size(), 1u);
    EXPECT_EQ(notifier.calls[0].event, 3u);
    EXPECT_EQ(notifier.calls[0].names, std::vector<std::string>{"A"});
  }
}

}  // namespace
