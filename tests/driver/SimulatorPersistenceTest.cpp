// Attribute writes kept in the simulator's state file, as a real controller keeps them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "includes/cCntDrvWrapper_ex.h"
#include "tests/driver/SimulatedDriver.h"

namespace {

using nQxControllerSysApiExpert_16_2::nQxCntDrvWrapper::cCntDrvWrapper_ex;

constexpr std::uint32_t kFirmwareVersion = 0x10000400;

class SimulatorPersistenceTest : public qxtest::SimulatedDriverTest {
 protected:
  // Opens a connection of its own, which closes when the wrapper goes out of scope. Nothing is
  // carried from a write to a later read except what the simulator itself keeps.
  std::string ReadVersion() {
    cCntDrvWrapper_ex driver;
    driver.openController();
    std::string version;
    driver.getAttributeUTF8(kFirmwareVersion, version);
    return version;
  }
  void WriteVersion(const char* version) {
    cCntDrvWrapper_ex driver;
    driver.openController();
    driver.setAttributeUTF8(kFirmwareVersion, version);
  }
  qxtest::TempDir folder_;
};

TEST_F(SimulatorPersistenceTest, WrittenFirmwareVersionSurvivesAReload) {
  const std::string state = folder_.Path("controller.state");
  // QXSIM_CONFIG stays set after this call, so the plain reset below reads the same configuration
  // and finds the same state file again.
  ASSERT_EQ(LoadConfiguration(folder_.Write("sim.ini", "[simulator]\nstate_file = " + state + "\n")), 0);
  // The quotes in the version check that the state file escapes them on writing and restores them
  // on reading.
  WriteVersion("21.9.1b7 \"rc\"");
  ASSERT_EQ(qxsim_reset(), 0);  // what a new process finds
  EXPECT_EQ(ReadVersion(), "21.9.1b7 \"rc\"");
}

TEST_F(SimulatorPersistenceTest, EnvironmentNamesTheStateFileToo) {
  const std::string state = folder_.Path("env.state");
  setenv("QXSIM_STATE", state.c_str(), 1);
  ASSERT_EQ(qxsim_reset(), 0);
  WriteVersion("22.0.0f1");
  ASSERT_EQ(qxsim_reset(), 0);
  EXPECT_EQ(ReadVersion(), "22.0.0f1");
}

// The counterpart of the two tests above: with neither source naming a state file, the reset
// brings back the default version.
TEST_F(SimulatorPersistenceTest, WithoutAStateFileWritesAreForgotten) {
  WriteVersion("22.0.0f1");
  ASSERT_EQ(qxsim_reset(), 0);
  EXPECT_EQ(ReadVersion(), "21.8.0f158");
}

TEST_F(SimulatorPersistenceTest, StateFilesWithAndWithoutAnImageLoad) {
  const char* kStates[] = {
      "; attribute writes kept by the simulated controller\n[text]\n0x10000400 = \"22.0.0f1\"\n[u32]\n",
      "[text]\n0x10000400 = \"22.0.0f1\"\n[written_image]\nbytes = 20\nboot_id = \"\"\n"
      "version_before = \"21.8.0f158\"\nversion = \"22.0.0f1\"\n"};
  for (const char* content : kStates) {
    SCOPED_TRACE(content);
    setenv("QXSIM_STATE", folder_.Write("kept.state", content).c_str(), 1);
    ASSERT_EQ(qxsim_reset(), 0);
    EXPECT_EQ(ReadVersion(), "22.0.0f1");
  }
}

TEST_F(SimulatorPersistenceTest, CorruptStateFileFailsOpen) {
  const char* kCorrupt[] = {"[text]\n0x10000400 = \"21.8\n", "[written_image]\nbytes = -1\n",
                            "[written_image]\nbytes = 12 kB\n", "[written_image]\nreboots = 1\n",
                            "[firmware]\nduration_ms = 0\n"};
  for (const char* content : kCorrupt) {
    SCOPED_TRACE(content);
    setenv("QXSIM_STATE", folder_.Write("bad.state", content).c_str(), 1);
    EXPECT_EQ(qxsim_reset(), -26937);
  }
}

}  // namespace
