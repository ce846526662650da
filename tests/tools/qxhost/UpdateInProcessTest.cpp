// qxhost update in one process with the plug-in, as the host keeps it: the item
// remembers its last update, so the tool's own protections come into play.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "simulations/qxcntdrv/qxsim_control.h"
#include "tools/qxfw/FirmwarePacker.h"
#include "tools/qxhost/commands/Command.h"
#include "tools/qxhost/output/HostFailure.h"
#include "tools/qxhost/session/UpdateState.h"

namespace {

class UpdateInProcess : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Read when the plug-in first loads the simulated driver.
    const std::string ini = (std::filesystem::temp_directory_path() / "qxhost-inprocess.ini").string();
    std::ofstream(ini) << "[firmware]\nduration_ms = 0\n";
    setenv("QXSIM_CONFIG", ini.c_str(), 1);
  }

  void SetUp() override {
    if (geteuid() != 0 && access("/etc/qxonic/share/config.cdf", F_OK) != 0) GTEST_SKIP() << "updates need root";
    file_ =
        (std::filesystem::temp_directory_path() / ("qxhost-inprocess-" + std::to_string(getpid()) + ".bin")).string();
    // The tool's records stay out of the machine's /run and /var/lib.
    root_ = file_ + ".state";
    setenv("QXHOST_ROOT", root_.c_str(), 1);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + root_ + "/no-bus").c_str(), 1);
    qxfwtool::FirmwarePackage package;
    package.model = "QX C-7200";
    package.version = "21.8.1f1";
    package.payload = "image";
    std::ofstream(file_, std::ios::binary) << qxfwtool::PackFirmwareFile(package);
  }
  void TearDown() override {
    if (!file_.empty()) std::filesystem::remove(file_);
    if (!root_.empty()) std::filesystem::remove_all(root_);
  }

  qxtools::ExitCode Update(qxhost::PluginSession& session, std::vector<std::string> args) {
    CLI::App app;
    const std::unique_ptr<qxhost::Command> command = qxhost::MakeUpdateCommand();
    CLI::App* sub = app.add_subcommand("update");
    command->Configure(*sub);
    args.insert(args.begin(), "update");
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
    const qxhost::Output output(true, out_, err_);
    return command->Run(session, output);
  }

  std::string file_;
  std::string root_;
  std::ostringstream out_, err_;
};

TEST_F(UpdateInProcess, AnUpdateWhileARebootIsPendingIsRefusedUnlessForced) {
  std::ostringstream events;
  qxhost::PluginSession session(QXHOST_PLUGIN_PATH, events);
  ASSERT_EQ(Update(session, {file_}), qxtools::ExitCode::kOk) << out_.str() << err_.str();
  ASSERT_EQ(qxhost::QueryUpdateStatus(session.Firmware(), "275aa763-ed7c-4e55-8df9-89dab3868dd6").state,
            qxhost::kStateRebootRequired);

  try {
    Update(session, {file_});
    ADD_FAILURE() << "a second update went ahead while the reboot is pending";
  } catch (const qxhost::HostFailure& e) {
    EXPECT_EQ(e.Code(), QX_E_FW_WRONG_STATE);
    EXPECT_NE(e.Sentence().find("--force"), std::string::npos) << e.Sentence();
  }
  EXPECT_EQ(Update(session, {file_, "--force"}), qxtools::ExitCode::kOk) << err_.str();
}

// Someone who can write the file rewrites the payload's first bytes while the
// driver writes it: the driver still reads the bytes the plug-in checked.
TEST_F(UpdateInProcess, TheDriverWritesTheBytesThatWereCheckedWhileTheFileIsRewritten) {
  std::ifstream in(file_, std::ios::binary);
  const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t payloadAt = original.rfind("image");
  ASSERT_NE(payloadAt, std::string::npos);

  std::ostringstream events;
  qxhost::PluginSession session(QXHOST_PLUGIN_PATH, events);
  qxsim_holdFirmwareUpdates(1);
  qxtools::ExitCode exit = qxtools::ExitCode::kInternal;
  std::thread updater([&] { exit = Update(session, {file_, "--force"}); });
  qxsim_waitForHeldUpdates(1);  // checked, and handed to the driver
  const int fd = ::open(file_.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::pwrite(fd, "EVIL", 4, static_cast<off_t>(payloadAt)), 4);
  ::close(fd);
  qxsim_holdFirmwareUpdates(0);
  updater.join();
  EXPECT_EQ(exit, qxtools::ExitCode::kOk) << out_.str() << err_.str();

  char written[16] = {};
  ASSERT_EQ(qxsim_writtenPayload(written, sizeof written), 5u);
  EXPECT_EQ(std::string(written, 5), "image");
}

}  // namespace
