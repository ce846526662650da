/*
 * Tests the controller that runs an iThread body on a thread of its own, from start to join. A
 * gated body records its thread id, policy and priority, and can be held inside run() so that the
 * live thread can be inspected through /proc. The usual order is start, WaitEntered, inspect,
 * Release, join; a held body that is never released would block join for good. Failures of start
 * are read from the status block, and the last test covers a class that is body and controller at
 * once.
 */
#include "includes/oskit/protons/thread/tThreadController.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "source/features/firmware/cControllerDeviceThread.h"

namespace {

using nOSKIT000::iThread;
using nOSKIT000::tThreadController;
using nQxControllerSysApiExpert_16_2::cControllerDeviceThread;

StatusBlock FreshStatus() {
  StatusBlock status;
  InitStatusBlock(status);
  return status;
}

// Records how it ran and, when asked, waits inside run() until released.
class GatedRunnable : public iThread {
 public:
  explicit GatedRunnable(bool holdInRun = false) : hold_(holdInRun) {}

  void run() override {
    // The kernel's thread id, not the pthread handle, names the entry under /proc/self/task.
    tid_ = static_cast<pid_t>(syscall(SYS_gettid));
    int policy = -1;
    sched_param parameters{};
    pthread_getschedparam(pthread_self(), &policy, &parameters);
    policy_ = policy;
    priority_ = parameters.sched_priority;
    ++runs_;
    // Everything recorded above is visible to a thread that returns from WaitEntered. A promise
    // can be set only once, so one object serves a single run.
    entered_.set_value();
    if (hold_) released_.get_future().wait();
    // A plain bool, written after the gate, so it may be read only once join has returned.
    finished_ = true;
  }

  void WaitEntered() { enteredFuture_.wait(); }
  // May come before or after the body reaches its wait, because the promise keeps the signal.
  void Release() { released_.set_value(); }

  pid_t tid_ = 0;
  int policy_ = -1;
  int priority_ = -1;
  std::atomic<int> runs_{0};
  bool finished_ = false;

 private:
  bool hold_;
  std::promise<void> entered_;
  // Initialised from entered_, which therefore has to be declared first.
  std::future<void> enteredFuture_ = entered_.get_future();
  std::promise<void> released_;
};

// The entry exists only while the thread lives, so callers hold the body in run(); for a thread
// that has ended the result is empty.
std::string ThreadName(pid_t tid) {
  std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

bool AnyTaskNamed(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string current;
    if (std::getline(comm, current) && current == name) return true;
  }
  return false;
}

TEST(ThreadControllerTest, RunsOnceOnANamedThreadAndJoinWaitsForTheEnd) {
  GatedRunnable body(true);
  tThreadController controller;
  StatusBlock status = FreshStatus();
  controller.start(&body, &status);
  ASSERT_EQ(status.code, 0);
  body.WaitEntered();
  // The body is still held at its gate here, so the thread is sure to be listed.
  EXPECT_TRUE(AnyTaskNamed("qxcntsae"));
  EXPECT_EQ(ThreadName(body.tid_), "qxcntsae");
  EXPECT_NE(body.tid_, static_cast<pid_t>(syscall(SYS_gettid)));
  body.Release();
  controller.join();
  EXPECT_TRUE(body.finished_);
  EXPECT_EQ(body.runs_.load(), 1);
  EXPECT_FALSE(controller.IsRunning());
}

TEST(ThreadControllerTest, SecondStartBeforeJoinReportsAlreadyRunningAndLeavesTheThreadAlone) {
  GatedRunnable first(true);
  GatedRunnable second;
  tThreadController controller;
  StatusBlock status = FreshStatus();
  controller.start(&first, &status);
  ASSERT_EQ(status.code, 0);
  first.WaitEntered();

  // A block of its own, so the refusal can be told apart from the first start, whose status stays
  // at zero.
  StatusBlock again = FreshStatus();
  controller.start(&second, &again);
  EXPECT_EQ(again.code, -52016);
  EXPECT_STREQ(again.file, "includes/oskit/protons/thread/tThreadController");
  EXPECT_EQ(again.line, 56u);
  EXPECT_STREQ(again.component, "qxcntsae");
  EXPECT_TRUE(controller.IsRunning());

  first.Release();
  controller.join();
  // The refused body was not queued either: it has not run even after the first thread ended.
  EXPECT_EQ(second.runs_.load(), 0);

  // Joined: the controller can start again.
  StatusBlock third = FreshStatus();
  controller.start(&second, &third);
  EXPECT_EQ(third.code, 0);
  controller.join();
  EXPECT_EQ(second.runs_.load(), 1);
}

TEST(ThreadControllerTest, StatusHoldingAnErrorStartsNothingAndStaysUnchanged) {
  GatedRunnable body;
  tThreadController controller;
  StatusBlock status = FreshStatus();
  SetStatus(&status, -52003, "qxcntsae", "earlier/failure", 7);
  StatusBlock before = status;
  controller.start(&body, &status);
  // Compares the whole block bytewise, so a change to the texts or the line would show as well as
  // one to the code.
  EXPECT_EQ(std::memcmp(&before, &status, sizeof status), 0);
  EXPECT_FALSE(controller.IsRunning());
  // With no thread started, join has to return rather than wait.
  controller.join();
  EXPECT_EQ(body.runs_.load(), 0);
}

TEST(ThreadControllerTest, JoinWithoutAStartedThreadReturnsAtOnce) {
  tThreadController never;
  // The first pair of joins has no thread at all; the second pair below joins one that has already
  // been joined.
  never.join();
  never.join();

  GatedRunnable body;
  tThreadController once;
  StatusBlock status = FreshStatus();
  once.start(&body, &status);
  ASSERT_EQ(status.code, 0);
  once.join();
  once.join();
  EXPECT_EQ(body.runs_.load(), 1);
}

TEST(ThreadControllerTest, RejectedSchedulingReportsThreadFailureAndStartsNothing) {
  GatedRunnable body;
  tThreadController controller;
  StatusBlock status = FreshStatus();
  // Linux round-robin priorities run from 1 to 99, so 1000 is refused whatever rights the process
  // has.
  controller.start(&body, 1000, "qxcntsae", &status);  // beyond any round-robin priority
  EXPECT_EQ(status.code, -52008);
  EXPECT_STREQ(status.file, "includes/oskit/quarks/thread");
  EXPECT_EQ(status.line, 652u);
  // A failed start leaves the controller idle, so the join below has nothing to wait for.
  EXPECT_FALSE(controller.IsRunning());
  controller.join();
  EXPECT_EQ(body.runs_.load(), 0);
}

TEST(ThreadControllerTest, PriorityZeroRunsTimeSharedEvenFromARealTimeCreator) {
  GatedRunnable body;
  bool realTime = false;
  StatusBlock status = FreshStatus();
  // The creator is a thread of its own, so the test process keeps its policy.
  std::thread creator([&] {
    sched_param rt{};
    rt.sched_priority = 1;
    // By default a new thread inherits its creator's scheduling. With the creator on SCHED_RR, the
    // body ends up on SCHED_OTHER only if the controller asks for it explicitly.
    realTime = pthread_setschedparam(pthread_self(), SCHED_RR, &rt) == 0;
    tThreadController controller;
    controller.start(&body, &status);
    controller.join();
  });
  creator.join();
  // Raising the policy needs a privilege that many test environments lack. The check follows the
  // join, which also makes reading realTime and status from this thread free of races.
  if (!realTime) GTEST_SKIP() << "real-time scheduling is not permitted here";
  ASSERT_EQ(status.code, 0);
  EXPECT_EQ(body.policy_, SCHED_OTHER);
  EXPECT_EQ(body.priority_, 0);
}

TEST(ThreadControllerTest, NullNameKeepsTheInheritedNameAndLongNamesAreCut) {
  struct Case {
    const char* name;
    const char* expected;  // null: whatever the creator was called
  };
  // Linux keeps 16 bytes for a thread name including the terminator, so 15 characters remain of
  // the long one.
  static constexpr Case kCases[] = {
      {"qxcntsae", "qxcntsae"},
      {"a-very-long-thread-name", "a-very-long-thr"},
      {nullptr, nullptr},
  };
  char creatorName[16] = {};
  pthread_getname_np(pthread_self(), creatorName, sizeof creatorName);
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name ? row.name : "(null)");
    GatedRunnable body(true);
    tThreadController controller;
    StatusBlock status = FreshStatus();
    controller.start(&body, 0, row.name, &status);
    ASSERT_EQ(status.code, 0);
    body.WaitEntered();
    // Read before Release, while the thread still has its entry in /proc.
    const std::string name = ThreadName(body.tid_);
    body.Release();
    controller.join();
    EXPECT_EQ(name, row.expected ? row.expected : creatorName);
  }
}

// A body that fails must not take the process down with it.
class ThrowingRunnable : public iThread {
 public:
  // An exception that leaves a thread's start function would terminate the process, so it has to
  // be caught between this body and that function.
  void run() override { throw std::runtime_error("body failed"); }
};

TEST(ThreadControllerTest, ExceptionLeavingTheBodyEndsOnlyThatThread) {
  ThrowingRunnable body;
  tThreadController controller;
  StatusBlock status = FreshStatus();
  controller.start(&body, &status);
  ASSERT_EQ(status.code, 0);
  controller.join();
  EXPECT_FALSE(controller.IsRunning());
}

// Inherits both the body and the controller, so one object is passed to its own start.
class CountingDeviceThread : public cControllerDeviceThread {
 public:
  void run() override { ++runs; }
  // Needs no atomic, because the test reads it only after join.
  int runs = 0;
};

TEST(ControllerDeviceThreadTest, RunsItselfThroughItsOwnController) {
  CountingDeviceThread worker;
  StatusBlock status = FreshStatus();
  // The object must stay alive until join, since the new thread runs a member of it.
  worker.start(&worker, &status);
  ASSERT_EQ(status.code, 0);
  worker.join();
  EXPECT_EQ(worker.runs, 1);

  cControllerDeviceThread idle;  // its own body does nothing
  StatusBlock idleStatus = FreshStatus();
  idle.start(&idle, &idleStatus);
  EXPECT_EQ(idleStatus.code, 0);
  idle.join();
}

}  // namespace
