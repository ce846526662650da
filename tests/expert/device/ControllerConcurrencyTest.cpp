// Host threads refreshing and copying one controller item at the same time.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/driver/SimulatedDriver.h"
#include "tests/expert/device/DeviceTestSupport.h"
#include "tests/support/BagValue.h"

namespace {

using devicetest::BagOf;
using qxtest::ReadValue;

constexpr int kThreads = 4;
constexpr int kRoundsPerThread = 25;

// Counts how often one attribute was read since the start of the call log, which the fixture's
// reset leaves empty of earlier tests.
std::uint64_t ReadsOf(std::uint32_t attribute) {
  std::uint64_t count = 0;
  for (std::uint32_t read : devicetest::AttributeReadsSince(0)) count += read == attribute ? 1 : 0;
  return count;
}

class ControllerConcurrencyTest : public devicetest::DeviceTest {};

// Read on every refresh, after the property lock is taken.
constexpr std::uint32_t kControllerStateAttribute = 0x20051400;
constexpr int kRequesterPriority = 10;
constexpr long kFutexSyscall = SYS_futex;

pid_t ThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// What the kernel shows of one of our threads: its state letter and its
// current priority (field 18 of its stat: 20 for SCHED_OTHER at nice 0,
// -1 - p for SCHED_FIFO priority p, also while p is inherited).
struct TaskView {
  char state = '?';
  int priority = 0;
};

std::optional<TaskView> ViewOf(pid_t tid) {
  std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return std::nullopt;
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  TaskView view;
  std::string skipped;
  fields >> view.state;
  for (int field = 4; field < 18; ++field) fields >> skipped;
  fields >> view.priority;
  if (!fields) return std::nullopt;
  return view;
}

// The system call the thread is blocked in, -1 while it runs.
long SyscallOf(pid_t tid) {
  std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  file >> number;
  return file ? number : -1;
}

TEST_F(ControllerConcurrencyTest, ConcurrentRefreshesWriteTheStaticPropertiesOnce) {
  hostkit::Item& item = CreateItem();
  // A starting gate: each thread counts itself in and yields until the number reaches 0, so the
  // refreshes overlap instead of running one after another. It must start at the number of threads
  // launched, or the wait would never end.
  std::atomic<int> waiting{kThreads};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      for (int round = 0; round < kRoundsPerThread; ++round) {
        try {
          item.UpdateProperties();
          const ComPtr<ItqSysPropertyBag4> copy = BagOf(item);
          // Copies the bag while other threads may be refreshing the same item; a missing copy
          // counts as a failure.
          if (!copy) failures.fetch_add(1);
        } catch (...) {
          // An exception leaving a thread function would terminate the whole process, so it is
          // counted here and checked after the joins.
          failures.fetch_add(1);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(ReadsOf(0x10000100), 1u) << "the model name is read by one refresh only";
  EXPECT_EQ(ReadsOf(0x2000CB00), 1u);
  // This value is read again by each refresh: 4 threads with 25 rounds make 100 reads, against a
  // single read for the static properties above.
  EXPECT_EQ(ReadsOf(0x20051400), static_cast<std::uint64_t>(kThreads * kRoundsPerThread));
  const ComPtr<ItqSysPropertyBag4> bag = BagOf(item);
  EXPECT_EQ(ReadValue(bag.get(), 0x01006000)->text, L"QX C-7200");
  EXPECT_EQ(ReadValue(bag.get(), 0x1C00A000)->text, L"2");
}

TEST_F(ControllerConcurrencyTest, StatusQueriesAndSelfTestsRunAlongsideRefreshes) {
  hostkit::Item& item = CreateItem();
  std::atomic<int> failures{0};
  std::thread refresher([&] {
    for (int round = 0; round < kRoundsPerThread; ++round) {
      try {
        item.UpdateProperties();
      } catch (...) {
        failures.fetch_add(1);
      }
    }
  });
  std::thread other([&] {
    for (int round = 0; round < kRoundsPerThread; ++round) {
      try {
        std::uint32_t state = 0;
        std::uint32_t progress = 0;
        std::string text;
        item.GetFirmwareUpdateStatus(state, progress, text);
        // No update is started in this test, so the answer must stay at these two values however
        // the refreshes interleave.
        if (state != 2u || progress != 0xFFFFFFFFu) failures.fetch_add(1);
        item.SelfTest(0, text);
      } catch (...) {
        failures.fetch_add(1);
      }
    }
  });
  refresher.join();
  other.join();
  EXPECT_EQ(failures.load(), 0);
  // Each of the 25 rounds must reach the driver exactly once, with no self-test lost or repeated.
  EXPECT_EQ(qxsim_callCount("QXCNTDRV_performSelfTest"), static_cast<std::uint64_t>(kRoundsPerThread));
}

// A real inversion: an ordinary thread holds the property lock inside a driver
// read the driver keeps waiting, and a SCHED_FIFO thread asks for the
// properties. While the request waits, the holder runs at the requester's priority.
TEST_F(ControllerConcurrencyTest, AWaitingRealTimeRequestRaisesTheHolderOfThePropertyLock) {
  hostkit::Item& item = CreateItem();
  item.UpdateProperties();  // later refreshes read the held attribute inside the lock
  qxsim_holdReads(kControllerStateAttribute);
  std::atomic<pid_t> holderTid{0};
  std::atomic<int> failures{0};
  std::thread holder([&] {
    holderTid = ThreadId();
    try {
      item.UpdateProperties();
    } catch (...) {
      failures.fetch_add(1);
    }
  });
  qxsim_waitForHeldReads(1);
  const std::optional<TaskView> before = ViewOf(holderTid.load());

  std::atomic<int> scheduling{-1};
  std::atomic<pid_t> requesterTid{0};
  std::thread requester([&] {
    sched_param param{};
    param.sched_priority = kRequesterPriority;
    const int error = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    requesterTid = ThreadId();
    scheduling = error;
    if (error != 0) return;
    try {
      item.UpdateProperties();
    } catch (...) {
      failures.fetch_add(1);
    }
  });
  while (scheduling.load() == -1) std::this_thread::yield();
  std::optional<TaskView> during;
  if (scheduling.load() == 0) {
    // Blocked in the kernel on the lock: the boost is given before the waiter sleeps.
    for (;;) {
      const std::optional<TaskView> waiting = ViewOf(requesterTid.load());
      if (waiting && waiting->state == 'S' && SyscallOf(requesterTid.load()) == kFutexSyscall) break;
      std::this_thread::yield();
    }
    during = ViewOf(holderTid.load());
  }
  qxsim_holdReads(0);
  holder.join();
  requester.join();
  if (scheduling.load() != 0) GTEST_SKIP() << "SCHED_FIFO is not permitted here";

  EXPECT_EQ(failures.load(), 0);
  ASSERT_TRUE(before && during);
  EXPECT_GE(before->priority, 0) << "the holder starts as an ordinary thread";
  EXPECT_EQ(during->priority, -1 - kRequesterPriority) << "the holder inherits the waiting request's priority";
}

}  // namespace
