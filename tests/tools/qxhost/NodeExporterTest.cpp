// The real prometheus-node-exporter reads what qxhost metrics --textfile writes:
// the controller's families with the simulator's values, and qxcntsae_up 0 once
// the driver fails. Loopback only; the exporter dies with the test.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/tools/qxhost/MetricsEngines.h"
#include "tests/tools/qxhost/QxhostProcess.h"

namespace qxhosttest {
namespace {

namespace fs = std::filesystem;

// One exporter serves both halves, so the second scrape shows what the second qxhost run left in
// the same folder. The folder is made first because both the exporter and the tool are handed its
// path.
TEST(NodeExporterTextfile, ServesTheControllersFamiliesAndUpZeroAfterADriverFault) {
  const std::string missing = MissingEngine(QX_NODE_EXPORTER_PATH, "prometheus-node-exporter");
  // A machine without the exporter fails the test instead of skipping it; FAIL() also returns, so
  // nothing below runs.
  if (!missing.empty()) FAIL() << missing;
  QxhostProcess tool;
  const fs::path folder = tool.Path("textfile");
  fs::create_directories(folder);
  const NodeExporter exporter(folder.string(), tool.Path(""));
  ASSERT_TRUE(exporter.Started()) << exporter.Log();

  ProcessResult run = tool.Run({"metrics", "--textfile", folder.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::optional<std::string> served = exporter.Metrics();
  ASSERT_TRUE(served.has_value());
  // This is the exporter's own metric: 0 means it could read and parse the file. It is checked
  // first because a rejected file would make the later samples vanish for another reason.
  EXPECT_EQ(SampleValue(*served, "node_textfile_scrape_error"), 0) << exporter.Log();
  EXPECT_EQ(SampleValue(*served, "qxcntsae_up"), 1) << *served;
  EXPECT_EQ(SampleValue(*served, "qxcntsae_temperature_celsius", {{"sensor", "CPU Temp"}}), 47);
  EXPECT_EQ(SampleValue(*served, "qxcntsae_sensor_state", {{"sensor", "CPU Temp"}}), 0);
  EXPECT_EQ(SampleValue(*served, "qxcntsae_controller_info",
                        {{"model", "QX C-7200"},
                         {"serial_number", "QXC7200-004711"},
                         {"firmware_version", "21.8.0f158"},
                         {"hardware_revision", "C-7200 rev. B"}}),
            1);
  // The 1024.0 makes this a double product: 77784662 * 1024 is 79651493888, more than a 32-bit int
  // holds.
  EXPECT_EQ(SampleValue(*served, "qxcntsae_storage_capacity_bytes"), 77784662 * 1024.0);
  EXPECT_EQ(SampleValue(*served, "qxcntsae_storage_device_size_bytes", {{"device", "/dev/sda"}}), 62514774 * 1024.0);
  EXPECT_EQ(SampleValue(*served, "qxcntsae_reboot_pending"), 0);
  EXPECT_EQ(SampleValue(*served, "qxcntsae_scrape_success"), 1);
  EXPECT_NE(served->find("# TYPE qxcntsae_temperature_celsius gauge\n"), std::string::npos);

  // The new configuration reaches the simulator with the next run only, hence the second Run and
  // the second scrape.
  tool.Configure("[faults]\nQXCNTDRV_openController = -26937\n");
  run = tool.Run({"metrics", "--textfile", folder.string()});
  // A controller that cannot be opened is a reported state, not a failed command, so the exit code
  // stays 0.
  ASSERT_EQ(run.exitCode, 0) << run.err;
  served = exporter.Metrics();
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(SampleValue(*served, "node_textfile_scrape_error"), 0) << exporter.Log();
  EXPECT_EQ(SampleValue(*served, "qxcntsae_up"), 0) << *served;
  EXPECT_EQ(SampleValue(*served, "qxcntsae_plugin_loaded"), 1);
  // Values that could not be read must be absent, not zero or left over from the first run.
  EXPECT_FALSE(HasFamily(*served, "qxcntsae_temperature_celsius")) << *served;
  EXPECT_FALSE(HasFamily(*served, "qxcntsae_controller_info"));
}

}  // namespace
}  // namespace qxhosttest
