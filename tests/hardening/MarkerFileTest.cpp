// The marker file is only looked at: a FIFO in its place counts as present
// and never stalls the begin of an update.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "simulations/syslatch/SysLatch.h"
#include "tests/driver/SimulatedDriver.h"
#include "tests/hardening/HostSession.h"
#include "tests/hardening/MarkerNamespace.h"

namespace {

constexpr const char* kMarker = "/etc/qxonic/share/config.cdf";

class MarkerFileTest : public qxtest::SimulatedDriverTest {
 protected:
  static void SetUpTestSuite() {
    setenv("SYSLATCH_DIR", latch_->path().c_str(), 1);
    const std::string entered = hardening::EnterNamespaceWithMarker(scratch_->path());
    // The order matters: mkfifo fails on a path that exists, so the regular marker goes first. The
    // && chain also keeps the remove from running when the namespace could not be set up, where it
    // would hit the machine's real file.
    namespaceReady_ = entered.empty() && std::remove(kMarker) == 0 && mkfifo(kMarker, 0644) == 0;
  }

  // Both folders are made during static initialization, so their paths are ready when
  // SetUpTestSuite runs.
  static inline std::unique_ptr<qxtest::TempDir> latch_ = std::make_unique<qxtest::TempDir>();
  static inline std::unique_ptr<qxtest::TempDir> scratch_ = std::make_unique<qxtest::TempDir>();
  static inline bool namespaceReady_ = false;
};

TEST_F(MarkerFileTest, FifoInPlaceOfTheMarkerCountsAsPresentWithoutBlocking) {
  if (!namespaceReady_) GTEST_SKIP() << "needs a private mount namespace with an overlay on /etc";
  hardening::HostSession session;
  ASSERT_EQ(session.Create(), S_OK);
  ASSERT_EQ(session.Initialize(), S_OK);
  ASSERT_EQ(session.EnumerateItems(), S_OK);
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so such
  // an open would hang this call.
  ASSERT_EQ(session.Begin(hardening::kKindOther), S_OK);
  char holder[256];
  EXPECT_GT(SysLatchCurrentHolder(holder, sizeof holder), 0) << "the begin took the action lock";
  EXPECT_EQ(session.Uninitialize(), S_OK);
  // No update was started, so Uninitialize itself has to give the lock back.
  EXPECT_EQ(SysLatchCurrentHolder(holder, sizeof holder), 0);
}

}  // namespace
