// Many host threads on one expert at once: property and tag requests, self
// tests and status queries while updates are begun and run. Every bag handed
// out is consistent, every status is whole, nothing deadlocks; and the last
// Release during a running update waits for it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "simulations/syslatch/SysLatch.h"
#include "tests/driver/SimulatedDriver.h"
#include "tests/hardening/HostSession.h"
#include "tests/hardening/MarkerNamespace.h"

namespace {

using hardening::HostSession;
using hardening::UpdateStatus;

constexpr int kIterations = 250;
constexpr HRESULT kWrongState = static_cast<HRESULT>(0x80040385);

unsigned HostThreads() { return std::max(8u, 2 * std::thread::hardware_concurrency()); }

bool LockReleased() {
  char holder[256];
  return SysLatchCurrentHolder(holder, sizeof holder) == 0;
}

bool KnownState(std::int32_t state) {
  return state == 2 || state == -1 || state == -2 || state == -3 || state == 4 || state == 5;
}

class StressConcurrencyTest : public qxtest::SimulatedDriverTest {
 protected:
  static void SetUpTestSuite() {
    setenv("SYSLATCH_DIR", latch_->path().c_str(), 1);
    markerPresent_ = hardening::EnterNamespaceWithMarker(scratch_->path()).empty();
  }

  void SetUp() override {
    SimulatedDriverTest::SetUp();
    qxsim_setPayloadMagic("QXFW");
  }

  static inline std::unique_ptr<qxtest::TempDir> latch_ = std::make_unique<qxtest::TempDir>();
  static inline std::unique_ptr<qxtest::TempDir> scratch_ = std::make_unique<qxtest::TempDir>();
  static inline bool markerPresent_ = false;
};

// What one host thread saw that it should not have.
struct Findings {
  std::atomic<int> inconsistentBags{0};
  std::atomic<int> failedRequests{0};
  std::atomic<int> tornStatuses{0};
  std::atomic<int> unexpectedUpdateResults{0};
  std::atomic<int> updatesStarted{0};
  std::atomic<HRESULT> lastUnexpected{S_OK};
};

void HostThread(HostSession& session, unsigned index, Findings& findings) {
  for (int i = 0; i < kIterations; ++i) {
    switch ((index + static_cast<unsigned>(i)) % 5) {
      case 0:
      case 1:
        // The session's helpers answer E_UNEXPECTED for a bag whose counts and lists disagree.
        if (const HRESULT hr = session.GetItemProperties(); hr == E_UNEXPECTED)
          ++findings.inconsistentBags;
        else if (FAILED(hr))
          ++findings.failedRequests;
        break;
      case 2: {
        const HRESULT hr = session.GetItemPropertiesForTags();
        if (hr == E_UNEXPECTED)
          ++findings.inconsistentBags;
        else if (FAILED(hr))
          ++findings.failedRequests;
        if (FAILED(session.SelfTest())) ++findings.failedRequests;
        break;
      }
      case 3: {
        const UpdateStatus status = session.Status();
        const bool applied = status.state == hardening::kStateApplied;
        if (FAILED(status.result) || !KnownState(status.state) ||
            applied != (status.text.rfind(L"Reboot the controller", 0) == 0))
          ++findings.tornStatuses;
        break;
      }
      default: {
        // Each thread its own session object over the same expert, so tokens stay apart.
        HostSession updater = session;
        const HRESULT begun = updater.Begin(hardening::kKindFirmwareFile);
        if (begun == S_OK) {
          const HRESULT updated = updater.Update();
          if (updated == S_OK) ++findings.updatesStarted;
          // Only a begin by another thread in between can refuse the update's state.
          else if (updated != kWrongState && updated != E_INVALIDARG) {
            ++findings.unexpectedUpdateResults;
            findings.lastUnexpected = updated;
          }
        } else if (begun != E_FAIL && begun != kWrongState) {
          ++findings.unexpectedUpdateResults;
          findings.lastUnexpected = begun;
        }
        break;
      }
    }
  }
}

TEST_F(StressConcurrencyTest, HostThreadsDuringUpdatesSeeOnlyConsistentResults) {
  if (!markerPresent_ && geteuid() != 0) GTEST_SKIP() << "beginning an update needs root or the marker file";
  HostSession session;
  ASSERT_EQ(session.Create(), S_OK);
  ASSERT_EQ(session.Initialize(), S_OK);
  ASSERT_EQ(session.EnumerateItems(), S_OK);
  // An update checks the image against published properties.
  ASSERT_EQ(session.GetItemProperties(), S_OK);
  Findings findings;
  const unsigned threads = HostThreads();
  {
    std::vector<std::thread> hosts;
    for (unsigned t = 0; t < threads; ++t) hosts.emplace_back(HostThread, std::ref(session), t, std::ref(findings));
    for (std::thread& host : hosts) host.join();
  }
  UpdateStatus last;
  EXPECT_TRUE(session.AwaitUpdateEnd(last, markerPresent_ ? &LockReleased : nullptr));
  EXPECT_EQ(findings.inconsistentBags, 0);
  EXPECT_EQ(findings.failedRequests, 0);
  EXPECT_EQ(findings.tornStatuses, 0);
  EXPECT_EQ(findings.unexpectedUpdateResults, 0) << "last: 0x" << std::hex << findings.lastUnexpected.load();
  EXPECT_GT(findings.updatesStarted, 0);
  EXPECT_EQ(session.Uninitialize(), S_OK);
  session.Release();
  EXPECT_TRUE(LockReleased());
  EXPECT_EQ(qxsim_openControllerCount(), 0u);
  std::cout << threads << " host threads x " << kIterations << " iterations, " << findings.updatesStarted
            << " updates started\n";
}

// A host that sees the update ended begins the next one at once; the token
// and the lock must already be back by then.
TEST_F(StressConcurrencyTest, BeginRightAfterTheFinalStateIsAccepted) {
  if (!markerPresent_ && geteuid() != 0) GTEST_SKIP() << "beginning an update needs root or the marker file";
  HostSession session;
  ASSERT_EQ(session.Create(), S_OK);
  ASSERT_EQ(session.Initialize(), S_OK);
  ASSERT_EQ(session.GetItemProperties(), S_OK);
  ASSERT_EQ(session.Begin(hardening::kKindFirmwareFile), S_OK);
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(session.Update(), S_OK);
    UpdateStatus status;
    ASSERT_TRUE(session.AwaitUpdateEnd(status));  // the state only, as a host sees it
    ASSERT_EQ(status.state, hardening::kStateApplied);
    ASSERT_EQ(session.Begin(hardening::kKindFirmwareFile), S_OK);
  }
  EXPECT_EQ(session.Uninitialize(), S_OK);
  EXPECT_TRUE(LockReleased());
}

TEST_F(StressConcurrencyTest, LastReleaseDuringARunningUpdateWaitsForIt) {
  if (!markerPresent_ && geteuid() != 0) GTEST_SKIP() << "beginning an update needs root or the marker file";
  auto session = std::make_unique<HostSession>();
  ASSERT_EQ(session->Create(), S_OK);
  ASSERT_EQ(session->Initialize(), S_OK);
  ASSERT_EQ(session->GetItemProperties(), S_OK);
  qxsim_holdFirmwareUpdates(1);
  ASSERT_EQ(session->Begin(hardening::kKindFirmwareFile), S_OK);
  ASSERT_EQ(session->Update(), S_OK);
  qxsim_waitForHeldUpdates(1);  // the update thread is inside the driver now

  std::atomic<bool> releaseReturned{false};
  std::thread host([&] {
    session->Release();
    releaseReturned = true;
  });
  // Whatever the releasing thread is doing now, it cannot have finished.
  EXPECT_FALSE(releaseReturned.load());
  EXPECT_EQ(qxsim_callCount("QXCNTDRV_setAttributeUTF8"), 0u);
  qxsim_holdFirmwareUpdates(0);
  host.join();
  EXPECT_EQ(qxsim_callCount("QXCNTDRV_setAttributeUTF8"), 1u) << "the update ran to its end";
  EXPECT_EQ(qxsim_openControllerCount(), 0u);
  EXPECT_TRUE(LockReleased());
}

}  // namespace
