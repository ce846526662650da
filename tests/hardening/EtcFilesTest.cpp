// What others may do to the files under /etc/qxonic while the plug-in works:
// put a FIFO in place of the settings file, or remove the marker file between
// the begin of an update and its refusal. In a private mount namespace, so the
// machine's own /etc stays untouched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>

#include "simulations/syslatch/SysLatch.h"
#include "tests/driver/SimulatedDriver.h"
#include "tests/hardening/HostSession.h"
#include "tests/hardening/MarkerNamespace.h"

namespace {

constexpr const char* kMarker = "/etc/qxonic/share/config.cdf";
constexpr const char* kSettings = "/etc/qxonic/plexo.ini";

bool LockHeld() {
  char holder[256];
  return SysLatchCurrentHolder(holder, sizeof holder) > 0;
}

class EtcFilesTest : public qxtest::SimulatedDriverTest {
 protected:
  static void SetUpTestSuite() {
    setenv("SYSLATCH_DIR", latch_->path().c_str(), 1);
    // The identifier generator reads the settings once per process, at the
    // first begin; the FIFO is in place before that.
    namespaceReady_ = hardening::EnterNamespaceWithMarker(scratch_->path()).empty() && mkfifo(kSettings, 0644) == 0;
  }

  static inline std::unique_ptr<qxtest::TempDir> latch_ = std::make_unique<qxtest::TempDir>();
  static inline std::unique_ptr<qxtest::TempDir> scratch_ = std::make_unique<qxtest::TempDir>();
  static inline bool namespaceReady_ = false;
};

TEST_F(EtcFilesTest, ASettingsFileThatIsAFifoNeitherStallsTheBeginNorChangesItsResult) {
  if (!namespaceReady_) GTEST_SKIP() << "needs a private mount namespace with an overlay on /etc";
  hardening::HostSession session;
  ASSERT_EQ(session.Create(), S_OK);
  ASSERT_EQ(session.Initialize(), S_OK);
  ASSERT_EQ(session.EnumerateItems(), S_OK);
  std::future<HRESULT> begun = std::async(std::launch::async, [&] { return session.Begin(hardening::kKindOther); });
  if (begun.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // A writer lets a reader blocked in open() go on, so the test can end.
    const int writer = ::open(kSettings, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
    ADD_FAILURE() << "the begin waited on the settings FIFO";
  }
  EXPECT_EQ(begun.get(), S_OK);
  EXPECT_EQ(session.token().size(), 38u);
  EXPECT_EQ(session.Uninitialize(), S_OK);
}

// The lock was obtained while the marker was there; the refusal that follows
// must give it back although the marker is gone, or every later begin on the
// system is refused.
TEST_F(EtcFilesTest, ARefusalGivesTheLockBackAfterTheMarkerFileIsGone) {
  if (!namespaceReady_) GTEST_SKIP() << "needs a private mount namespace with an overlay on /etc";
  hardening::HostSession session;
  ASSERT_EQ(session.Create(), S_OK);
  ASSERT_EQ(session.Initialize(), S_OK);
  ASSERT_EQ(session.EnumerateItems(), S_OK);
  ASSERT_EQ(session.Begin(hardening::kKindOther), S_OK);
  ASSERT_TRUE(LockHeld());

  ASSERT_EQ(std::remove(kMarker), 0);
  // A second begin while the token is held is refused (E_FAIL); the lock is the
  // first begin's, so it stays. The refused update then gives it back.
  EXPECT_EQ(session.Begin(hardening::kKindOther), E_FAIL);
  EXPECT_TRUE(LockHeld()) << "a refused begin took away the lock of the begun update";
  EXPECT_TRUE(FAILED(session.Update()));
  EXPECT_FALSE(LockHeld()) << "the lock stayed with the item after the marker file was removed";

  std::ofstream(kMarker) << "";
  EXPECT_EQ(session.Uninitialize(), S_OK);
  EXPECT_FALSE(LockHeld());
}

}  // namespace
