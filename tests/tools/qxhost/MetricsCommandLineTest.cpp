// qxhost metrics as a process against the plug-in and the simulated controller:
// the simulator's values in the exposition, qxhost_up 0 on every kind of failure,
// the tool's own records, and the textfile replaced whole. promtool checks every
// exposition produced here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/tools/qxhost/MetricsEngines.h"
#include "tests/tools/qxhost/QxhostProcess.h"
#include "tools/common/UniqueFd.h"

namespace qxhosttest {
namespace {

namespace fs = std::filesystem;
using Labels = std::vector<std::pair<std::string, std::string>>;

// The item the tests expect in the labels of the simulated controller's samples. Records written
// for another item, such as "i1", must not be taken for this controller's.
constexpr const char kItem[] = "275aa763-ed7c-4e55-8df9-89dab3868dd6";
// The simulator is configured in KiB and the exposition is in bytes, so a configured capacity of 3
// must come out as 3072.
constexpr double kKiB = 1024.0;

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, not an error, so
// a missing textfile shows up in the checks on its content.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Creates the parent folders first, because the tool's state folders need not exist yet. The
// temporary stream is closed at the end of its statement, so a process started afterwards finds
// the whole text.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class QxhostMetrics : public ::testing::Test {
 protected:
  // A missing promtool fails the test instead of skipping it. The fatal failure in SetUp also
  // keeps the test body from running.
  void SetUp() override {
    const std::string missing = MissingEngine(QX_PROMTOOL_PATH, "prometheus");
    if (!missing.empty()) FAIL() << missing;
  }

  // The exposition on standard output, checked by promtool.
  std::string Metrics(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"metrics"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ProcessResult run = tool_.Run(args);
    // Exit code 0 is expected even when the controller cannot be read: that failure is told in the
    // samples. The tests of output that cannot be written expect 8 instead.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectAccepted(run.out);
    // Keeps the standard error of this run for the test to look at. Only Metrics() sets it; a
    // direct tool_.Run() leaves the earlier result in place.
    last_ = run;
    return run.out;
  }

  // The check is not fatal, so the test goes on to compare samples and a failure shows both
  // promtool's complaint and the text it was given.
  void ExpectAccepted(const std::string& exposition) {
    const PromtoolVerdict verdict = CheckWithPromtool(exposition, tool_.Path(""));
    EXPECT_TRUE(verdict.accepted) << verdict.output << "\n" << exposition;
  }

  // Both paths lie under the state root that belongs to the tool under test, so records written
  // here are the ones its next run reads, in place of the machine's own.
  fs::path RunFolder() const { return fs::path(tool_.StateRoot()) / "run/qxhost"; }
  fs::path HistoryFile() const { return fs::path(tool_.StateRoot()) / "var/lib/qxhost/history.jsonl"; }

  // The fixture is made anew for each test, but within one test the state root stays the same from
  // run to run. A loop over cases must therefore clear the records it leaves behind.
  QxhostProcess tool_;
  ProcessResult last_;
};

// One sample to look for. The labels need not be complete: a row may leave out some or all of
// those the sample carries, as the row for /dev/sda leaves out the model. Name only what tells the
// sample apart or is itself under test.
struct Expected {
  const char* name;
  Labels labels;
  double value;
};

// The storage rows agree with each other: the two devices, 15269888 and 62514774 KiB, add up to
// the capacity of 77784662, and so do the used 31457280 and the free 46327382. Change one of them
// and its partners must follow.
TEST_F(QxhostMetrics, ShowsTheSimulatedControllersValues) {
  const std::string text = Metrics();
  const Expected table[] = {
      {"qxcntsae_up", {}, 1},
      {"qxcntsae_plugin_loaded", {}, 1},
      {"qxcntsae_scrape_success", {}, 1},
      {"qxcntsae_controller_info",
       {{"item", kItem},
        {"manufacturer", "Qxonic"},
        {"model", "QX C-7200"},
        {"serial_number", "QXC7200-004711"},
        {"firmware_version", "21.8.0f158"},
        {"hardware_revision", "C-7200 rev. B"}},
       1},
      {"qxcntsae_temperature_celsius", {{"item", kItem}, {"sensor", "CPU Temp"}}, 47},
      {"qxcntsae_sensor_state", {{"item", kItem}, {"sensor", "CPU Temp"}}, 0},
      {"qxcntsae_storage_info",
       {{"device", "/dev/mmcblk0"}, {"name", "System storage"}, {"type", "eMMC"}, {"model", "QXE16G"}},
       1},
      {"qxcntsae_storage_info", {{"device", "/dev/sda"}, {"name", "Data storage"}, {"type", "SATA SSD"}}, 1},
      {"qxcntsae_storage_device_size_bytes", {{"device", "/dev/mmcblk0"}}, 15269888 * kKiB},
      {"qxcntsae_storage_device_size_bytes", {{"device", "/dev/sda"}}, 62514774 * kKiB},
      {"qxcntsae_storage_capacity_bytes", {{"item", kItem}}, 77784662 * kKiB},
      {"qxcntsae_storage_used_bytes", {{"item", kItem}}, 31457280 * kKiB},
      {"qxcntsae_storage_free_bytes", {{"item", kItem}}, 46327382 * kKiB},
      {"qxcntsae_expansion_module_info", {{"module", "QX IO-16"}, {"firmware_version", "3.2.1"}}, 1},
      {"qxcntsae_expansion_module_channels", {}, 16},
      {"qxcntsae_controller_state", {{"item", kItem}}, 0},
      {"qxcntsae_update_state", {{"item", kItem}}, 2},
      {"qxcntsae_update_lock_held", {}, 0},
      {"qxcntsae_update_lock_stale", {}, 0},
      {"qxcntsae_reboot_pending", {}, 0},
  };
  // SampleValue gives an optional, so a sample that is absent compares unequal and fails its row
  // without ending the loop. Exact comparison of doubles works here because the values are whole
  // numbers far below 2^53.
  for (const Expected& row : table) {
    EXPECT_EQ(SampleValue(text, row.name, row.labels), row.value) << row.name << "\n" << text;
  }
  // The space after the family name matters: without it, the search for qxcntsae_up would also be
  // satisfied by qxcntsae_update_state.
  for (const char* family : {"qxcntsae_up", "qxcntsae_temperature_celsius", "qxcntsae_controller_info"}) {
    EXPECT_NE(text.find(std::string("# HELP ") + family + " "), std::string::npos) << family;
    EXPECT_NE(text.find(std::string("# TYPE ") + family + " gauge\n"), std::string::npos) << family;
  }
  // The duration differs from run to run, so only its range is checked: it must have been
  // measured, and it must be in seconds rather than a smaller unit.
  const std::optional<double> took = SampleValue(text, "qxcntsae_scrape_duration_seconds");
  ASSERT_TRUE(took.has_value());
  EXPECT_GT(*took, 0);
  EXPECT_LT(*took, 60);
  // No history yet: no last update or self test to tell of.
  EXPECT_FALSE(HasFamily(text, "qxcntsae_last_update_success"));
  EXPECT_FALSE(HasFamily(text, "qxcntsae_reboot_pending_since_timestamp_seconds"));
  // A scrape without problems writes nothing to standard error; the failing ones put their
  // "metrics: " lines there.
  EXPECT_EQ(last_.err, "");
}

// The model text passes through two layers of escapes: those of the C++ literal, then those of the
// configuration. What the controller reports holds real quotes, one backslash and a real line
// break.
TEST_F(QxhostMetrics, FollowsTheConfiguredControllerAndEscapesItsTexts) {
  tool_.Configure(
      "[text]\n"
      "0x10000100 = \"QX \\\"7300\\\" C:\\\\x\\nrev\"\n"
      "0x10000400 = 22.1.0f3\n"
      "[u32]\n"
      "0x20013100 = 91\n"
      "0x20044C00 = 2\n"
      "0x2000C800 = 3\n"
      "0x2000D001 = 5\n");
  const std::string text = Metrics();
  // This compares the label after unescaping, the next check the escaped bytes themselves. Both
  // are needed: a raw line break inside a label would split the sample over two lines.
  EXPECT_EQ(SampleValue(text, "qxcntsae_controller_info", {{"model", "QX \"7300\" C:\\x\nrev"}}), 1) << text;
  EXPECT_NE(text.find("model=\"QX \\\"7300\\\" C:\\\\x\\nrev\""), std::string::npos) << text;
  EXPECT_EQ(SampleValue(text, "qxcntsae_controller_info", {{"firmware_version", "22.1.0f3"}}), 1);
  EXPECT_EQ(SampleValue(text, "qxcntsae_temperature_celsius", {{"sensor", "CPU Temp"}}), 91);
  // The exported state is not the driver's number: the driver's 2, critical, becomes 3, and its 1,
  // good, becomes 0.
  EXPECT_EQ(SampleValue(text, "qxcntsae_sensor_state", {{"sensor", "CPU Temp"}}), 3);
  EXPECT_EQ(SampleValue(text, "qxcntsae_storage_capacity_bytes"), 3 * kKiB);
  EXPECT_EQ(SampleValue(text, "qxcntsae_storage_device_size_bytes", {{"device", "/dev/sda"}}), 5 * kKiB);
}

// The reading is kept as text because it goes into the configuration as it stands and, for
// exported rows, is parsed again as the expected value. A state of -1 is the unknown one.
struct Reading {
  const char* what;
  const char* value;   // the driver's reading
  const char* status;  // the driver's sensor status: 1 good, 2 critical
  bool exported;
  double state;
};

// The rows fix two rules. The state follows the driver's status and not the heat, so 110 with
// status 1 is still 0. The limit is 200 inclusive: 201 is no temperature, and its state is -1
// although the driver says critical.
TEST_F(QxhostMetrics, OnlyATemperatureIsExportedAsOneAndAReadingThatIsNoneIsAnUnknownState) {
  const Reading table[] = {
      {"a reading", "47", "1", true, 0},
      {"hot, and the controller calls it good", "110", "1", true, 0},
      {"the highest plausible, critical", "200", "2", true, 3},
      {"no reading reported", "0xFFFFFFFF", "1", false, -1},
      {"out of range", "201", "2", false, -1},
  };
  for (const Reading& row : table) {
    SCOPED_TRACE(row.what);
    tool_.Configure(std::string("[u32]\n0x20013100 = ") + row.value + "\n0x20044C00 = " + row.status + "\n");
    const std::string text = Metrics();
    const Labels sensor = {{"item", kItem}, {"sensor", "CPU Temp"}};
    // An implausible reading leaves the temperature family out altogether, so no graph or alert
    // takes a made-up number for a measurement; qxcntsae_temperature_valid then says 0 for the
    // same sensor.
    EXPECT_EQ(HasFamily(text, "qxcntsae_temperature_celsius"), row.exported) << text;
    if (row.exported) {
      EXPECT_EQ(SampleValue(text, "qxcntsae_temperature_celsius", sensor), std::stod(row.value));
    }
    EXPECT_EQ(SampleValue(text, "qxcntsae_temperature_valid", sensor), row.exported ? 1 : 0) << text;
    EXPECT_EQ(SampleValue(text, "qxcntsae_sensor_state", sensor), row.state) << text;
    EXPECT_EQ(SampleValue(text, "qxcntsae_up"), 1);
    // The controller did answer, so a reading that is no temperature is not reported as a value
    // that could not be had. The next test covers a read that fails.
    EXPECT_FALSE(HasFamily(text, "qxcntsae_value_unavailable")) << text;
  }
}

TEST_F(QxhostMetrics, ATemperatureThatCannotBeReadLeavesASeriesSayingSo) {
  // Every read of the temperature fails: the controller then lists no sensor.
  tool_.Configure("[faults]\n0x20013100 = -26934\n");
  const std::string text = Metrics();
  // One value that cannot be read does not make the controller down: qxcntsae_up stays 1 and only
  // qxcntsae_scrape_success falls to 0.
  EXPECT_EQ(SampleValue(text, "qxcntsae_up"), 1) << text;
  EXPECT_FALSE(HasFamily(text, "qxcntsae_temperature_celsius"));
  EXPECT_FALSE(HasFamily(text, "qxcntsae_sensor_state"));
  EXPECT_EQ(SampleValue(text, "qxcntsae_value_unavailable", {{"item", kItem}, {"value", "temperature_sensors"}}), 1)
      << text;
  EXPECT_EQ(SampleValue(text, "qxcntsae_scrape_success"), 0);
  EXPECT_NE(last_.err.find("metrics: the controller gave no temperature_sensors"), std::string::npos) << last_.err;
}

TEST_F(QxhostMetrics, AMissingDriverHasItsOwnSeriesAndTheWordsOfProps) {
  const std::string simulators = QXHOST_SIMULATOR_DIR;
  // Drops the first folder of the colon-separated loader path, the one whose absence leaves the
  // driver unfound, and keeps the rest so that the plug-in itself still loads.
  tool_.SetLoaderPath(simulators.substr(simulators.find(':') + 1));
  const std::string text = Metrics();
  EXPECT_EQ(SampleValue(text, "qxcntsae_up"), 0) << text;
  EXPECT_EQ(SampleValue(text, "qxcntsae_plugin_loaded"), 1);
  EXPECT_EQ(SampleValue(text, "qxcntsae_driver_found"), 0);
  // Runs with the same shortened loader path, so both commands meet the same missing driver and
  // must explain it in the same sentence.
  const ProcessResult props = tool_.Run({"props"});
  const std::string sentence = "No controller driver found: the loader cannot find libqxcntdrv.so.1";
  EXPECT_NE(props.err.find(sentence), std::string::npos) << props.err;
  EXPECT_NE(last_.err.find(sentence), std::string::npos) << last_.err;

  // A driver that finds no controller is found all the same.
  tool_.SetLoaderPath(simulators);
  tool_.Configure("[faults]\nQXCNTDRV_openController = -26937\n");
  const std::string unanswered = Metrics();
  EXPECT_EQ(SampleValue(unanswered, "qxcntsae_up"), 0);
  EXPECT_EQ(SampleValue(unanswered, "qxcntsae_driver_found"), 1) << unanswered;
}

// An update of this item shows the state in its lock record, except that 0, not yet begun, is
// shown as -3. A self test or another item's update leaves the idle 2. A pending reboot gives 4,
// even though the record in this table names item "i1".
TEST_F(QxhostMetrics, TheUpdateStateIsTheMachinesFromQxhostsRecords) {
  // A std::string, because the raw literals in the table are joined to it with +, which two
  // character arrays do not allow.
  const std::string item = kItem;
  const struct {
    const char* what;
    std::string lock;
    bool rebootPending;
    double state;
  } cases[] = {
      {"nothing runs", "", false, 2},
      {"an update writes", R"({"pid":4242,"command":"update","item":")" + item + R"(","started":1,"state":-2})", false,
       -2},
      {"an update not yet begun", R"({"pid":4242,"command":"update","item":")" + item + R"(","started":1,"state":0})",
       false, -3},
      {"an update of another item", R"({"pid":4242,"command":"update","item":"other","started":1,"state":-2})", false,
       2},
      {"a self test", R"({"pid":4242,"command":"selftest","item":")" + item + R"(","started":1,"state":0})", false, 2},
      {"a reboot pending", "", true, 4},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    // Clears the lock and the reboot record of the row before; a leftover reboot-pending file
    // would change the state of the rows after it.
    fs::remove_all(RunFolder());
    // Declared outside the if so that the lock is still held while Metrics() runs. It is let go at
    // the end of each pass, before the next one removes the folder.
    qxtools::UniqueFd lock;
    if (!row.lock.empty()) {
      lock = HoldUpdateLock(RunFolder(), row.lock);
      ASSERT_TRUE(lock);
    }
    if (row.rebootPending) {
      WriteFile(RunFolder() / "reboot-pending", R"({"item":"i1","file":"fw.bin","since":1700000000,"pid":42})");
    }
    const std::string text = Metrics();
    EXPECT_EQ(SampleValue(text, "qxcntsae_update_state", {{"item", item}}), row.state) << text;
  }
}

// The families must be absent, not zero: zero bytes free would read as a full disk.
TEST_F(QxhostMetrics, WithoutStorageRecordsThereAreNoStorageFamilies) {
  tool_.Configure("[u32]\n0x2000CB00 = 0\n");
  const std::string text = Metrics();
  EXPECT_EQ(SampleValue(text, "qxcntsae_up"), 1);
  for (const char* family : {"qxcntsae_storage_info", "qxcntsae_storage_device_size_bytes",
                             "qxcntsae_storage_capacity_bytes", "qxcntsae_storage_free_bytes"}) {
    EXPECT_FALSE(HasFamily(text, family)) << family << "\n" << text;
  }
}

// pluginLoads decides how the tool is started, which folder it writes to and what
// qxcntsae_plugin_loaded must say.
struct Failure {
  const char* what;
  const char* ini;
  bool pluginLoads;
};

// A temperature that fails on every read leaves qxcntsae_up at 1, as tested above; one that fails
// only after its probe counts here as a failure of the whole reading, so values already read must
// not appear.
TEST_F(QxhostMetrics, AnyFailureGivesUpZeroAndStillAValidExposition) {
  const Failure table[] = {
      {"the controller does not open", "[faults]\nQXCNTDRV_openController = -26937\n", true},
      {"the serial number cannot be read", "[faults]\n0x10000200 = -26934\n", true},
      {"the temperature fails after its probe", "[faults]\n0x20013100 = -26934 @ 2\n", true},
      {"no number can be read", "[faults]\nQXCNTDRV_getAttributeU32 = -26937\n", true},
      {"the configuration is malformed", "[firmware]\ncolour = red\n", true},
      {"the plug-in cannot be loaded", "", false},
  };
  for (const Failure& row : table) {
    SCOPED_TRACE(row.what);
    tool_.Configure(row.ini);
    const fs::path folder = tool_.Path(std::string("textfile-") + (row.pluginLoads ? "driver" : "plugin"));
    fs::create_directories(folder);
    const std::vector<std::string> args = {"metrics", "--textfile", folder.string()};
    // The row without a plug-in goes through RunRaw, which is handed its --plugin argument here, a
    // path that does not exist.
    const ProcessResult run =
        row.pluginLoads ? tool_.Run(args)
                        : tool_.RunRaw({"--plugin", "/nonexistent/lib.so.1", "metrics", "--textfile", folder.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // With --textfile the exposition goes to the file alone, and standard output stays empty even
    // on failure.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("metrics: "), std::string::npos) << run.err;
    const std::string text = ReadFile(folder / "qxcntsae.prom");
    ExpectAccepted(text);
    EXPECT_EQ(SampleValue(text, "qxcntsae_up"), 0) << text;
    EXPECT_EQ(SampleValue(text, "qxcntsae_plugin_loaded"), row.pluginLoads ? 1 : 0) << text;
    EXPECT_EQ(SampleValue(text, "qxcntsae_scrape_success"), 0);
    EXPECT_TRUE(HasFamily(text, "qxcntsae_scrape_duration_seconds"));
    EXPECT_EQ(SampleValue(text, "qxcntsae_reboot_pending"), 0) << "the tool's records are read all the same";
    // Nothing of a controller half read.
    for (const char* family : {"qxcntsae_controller_info", "qxcntsae_temperature_celsius", "qxcntsae_sensor_state",
                               "qxcntsae_storage_info", "qxcntsae_update_state"}) {
      EXPECT_FALSE(HasFamily(text, family)) << family << "\n" << text;
    }
  }
}

// The last finished run of each command counts, whatever came between: the failed update 3-1 hides
// the applied 1-1, and the self test 2-1 is reported on its own. The times are those of the end
// events, so 1700000460 and not the start at 1700000400.
TEST_F(QxhostMetrics, TellsTheToolsOwnRecords) {
  WriteFile(RunFolder() / "reboot-pending",
            R"({"item":"i1","file":"fw.bin","version":"22.0.0","since":1700000000,"pid":42})"
            "\n");
  // A record whose process is gone: stale.
  WriteFile(RunFolder() / "update.lock",
            R"({"pid":999999,"command":"update","item":"i1","file":"fw.bin","started":1700000000,"state":-2})");
  // The torn last line is passed over without harm: the table below still expects
  // qxcntsae_scrape_success 1.
  WriteFile(
      HistoryFile(),
      R"({"time":1700000100,"event":"start","run":"1-1","command":"update","item":"i1","pid":1,"file":"old.bin","file_version":"21.9.0"})"
      "\n"
      R"({"time":1700000200,"event":"end","run":"1-1","command":"update","item":"i1","pid":1,"file":"old.bin","file_version":"21.9.0","result":"applied","hresult_name":"S_OK"})"
      "\n"
      R"({"time":1700000300,"event":"start","run":"2-1","command":"selftest","item":"i1","pid":2})"
      "\n"
      R"({"time":1700000310,"event":"end","run":"2-1","command":"selftest","item":"i1","pid":2,"result":"passed","hresult_name":"S_OK"})"
      "\n"
      R"({"time":1700000400,"event":"start","run":"3-1","command":"update","item":"i1","pid":3,"file":"fw.bin","file_version":"22.0.0"})"
      "\n"
      R"({"time":1700000460,"event":"end","run":"3-1","command":"update","item":"i1","pid":3,"file":"fw.bin","file_version":"22.0.0","result":"failed","hresult_name":"QX_E_UPDATE_FAILED"})"
      "\n"
      "{\"time\":17000005");  // the torn line of a crash
  const std::string text = Metrics();
  const Expected table[] = {
      {"qxcntsae_reboot_pending", {}, 1},
      {"qxcntsae_reboot_pending_since_timestamp_seconds", {}, 1700000000},
      {"qxcntsae_update_lock_held", {}, 0},
      {"qxcntsae_update_lock_stale", {}, 1},
      {"qxcntsae_last_update_success", {}, 0},
      {"qxcntsae_last_update_timestamp_seconds", {}, 1700000460},
      {"qxcntsae_last_update_info",
       {{"item", "i1"},
        {"file", "fw.bin"},
        {"file_version", "22.0.0"},
        {"result", "failed"},
        {"hresult_name", "QX_E_UPDATE_FAILED"}},
       1},
      {"qxcntsae_last_selftest_success", {}, 1},
      {"qxcntsae_last_selftest_timestamp_seconds", {}, 1700000310},
      {"qxcntsae_last_selftest_info", {{"result", "passed"}}, 1},
      {"qxcntsae_scrape_success", {}, 1},
  };
  for (const Expected& row : table) {
    EXPECT_EQ(SampleValue(text, row.name, row.labels), row.value) << row.name << "\n" << text;
  }
  // A stale lock has no holder, so the state of -2 left in its record is not exported.
  EXPECT_FALSE(HasFamily(text, "qxcntsae_update_lock_holder_state"));
}

TEST_F(QxhostMetrics, AnUpdateInProgressIsTheLocksAndTheRunBeforeItCounts) {
  // This test holds the update lock the way a running qxhost update does.
  const qxtools::UniqueFd lock = HoldUpdateLock(
      RunFolder(), R"({"pid":4242,"command":"update","item":"i1","file":"new.bin","started":1700000400,"state":-2})");
  ASSERT_TRUE(lock);
  // Run 4242-1 has a start and no end, and its pid is that of the lock's holder, so it is still
  // under way and not a failure. For run 1-1 only the start event names a.bin and only the end
  // event has the result: the expected labels need both, joined by the run.
  WriteFile(
      HistoryFile(),
      R"({"time":1700000100,"event":"start","run":"1-1","command":"update","item":"i1","pid":1,"file":"a.bin"})"
      "\n"
      R"({"time":1700000200,"event":"end","run":"1-1","command":"update","item":"i1","pid":1,"result":"applied"})"
      "\n"
      R"({"time":1700000400,"event":"start","run":"4242-1","command":"update","item":"i1","pid":4242,"file":"new.bin"})"
      "\n");
  const std::string text = Metrics();
  const Expected table[] = {
      {"qxcntsae_update_lock_held", {}, 1},
      {"qxcntsae_update_lock_stale", {}, 0},
      {"qxcntsae_update_lock_holder_state", {{"command", "update"}, {"item", "i1"}}, -2},
      {"qxcntsae_update_lock_started_timestamp_seconds", {{"command", "update"}}, 1700000400},
      {"qxcntsae_last_update_success", {}, 1},
      {"qxcntsae_last_update_timestamp_seconds", {}, 1700000200},
      {"qxcntsae_last_update_info", {{"file", "a.bin"}, {"result", "applied"}}, 1},
  };
  for (const Expected& row : table) {
    EXPECT_EQ(SampleValue(text, row.name, row.labels), row.value) << row.name << "\n" << text;
  }
}

// The history ends in an open start as in the test before, but here nobody holds the lock, so the
// run is taken as failed. Having no end event, it is dated by its start, 1700000300.
TEST_F(QxhostMetrics, AnUpdateWhoseProcessEndedFirstCountsAsFailed) {
  WriteFile(HistoryFile(),
            R"({"time":1700000100,"event":"start","run":"1-1","command":"update","item":"i1","pid":1,"file":"a.bin"})"
            "\n"
            R"({"time":1700000200,"event":"end","run":"1-1","command":"update","item":"i1","pid":1,"result":"skipped"})"
            "\n"
            R"({"time":1700000300,"event":"start","run":"2-1","command":"update","item":"i1","pid":2,"file":"b.bin"})"
            "\n");
  const std::string text = Metrics();
  EXPECT_EQ(SampleValue(text, "qxcntsae_last_update_success"), 0) << text;
  EXPECT_EQ(SampleValue(text, "qxcntsae_last_update_timestamp_seconds"), 1700000300);
  EXPECT_EQ(SampleValue(text, "qxcntsae_last_update_info", {{"file", "b.bin"}, {"result", "no outcome recorded"}}), 1)
      << text;
}

// The file's presence alone means a reboot is pending; its content only adds details. Without a
// readable "since", the file's modification time stands in for it.
TEST_F(QxhostMetrics, AReadableRebootRecordWithoutItsTimeTakesTheRecordsOwn) {
  WriteFile(RunFolder() / "reboot-pending", "not json");
  const std::string text = Metrics();
  EXPECT_EQ(SampleValue(text, "qxcntsae_reboot_pending"), 1);
  struct stat status {};
  ASSERT_EQ(::stat((RunFolder() / "reboot-pending").c_str(), &status), 0);
  EXPECT_EQ(SampleValue(text, "qxcntsae_reboot_pending_since_timestamp_seconds"), static_cast<double>(status.st_mtime));
}

TEST_F(QxhostMetrics, AnUnreadableHistoryIsAFailedScrapeButTheRestIsThere) {
  // A folder cannot be read as a file even by root, whereas removed permission bits would not stop
  // root, so the failure does not depend on who runs the tests.
  fs::create_directories(HistoryFile());  // a folder where the file belongs
  const std::string text = Metrics();
  EXPECT_EQ(SampleValue(text, "qxcntsae_up"), 1);
  EXPECT_EQ(SampleValue(text, "qxcntsae_scrape_success"), 0) << text;
  EXPECT_NE(last_.err.find("the history"), std::string::npos) << last_.err;
}

TEST_F(QxhostMetrics, TheTextfileIsReplacedWholeAndNothingElseIsLeft) {
  const fs::path folder = tool_.Path("textfile");
  fs::create_directories(folder);
  // Over 100000 characters, to be longer than the new exposition: writing over the old file
  // without cutting it would leave a tail of it behind.
  const std::string older = "# an older, longer file that must not survive in part\n" + std::string(100000, '#') + "\n";
  WriteFile(folder / "qxcntsae.prom", older);
  // A reader that has the old file open keeps reading all of it: the new one is another file.
  std::ifstream reader(folder / "qxcntsae.prom", std::ios::binary);
  const ProcessResult run = tool_.Run({"metrics", "--textfile", folder.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  const std::string text = ReadFile(folder / "qxcntsae.prom");
  ExpectAccepted(text);
  EXPECT_EQ(text.find("older"), std::string::npos);
  EXPECT_EQ(text.compare(0, 20, "# HELP qxcntsae_up 1"), 0) << text.substr(0, 100);
  EXPECT_EQ(SampleValue(text, "qxcntsae_temperature_celsius"), 47);
  struct stat status {};
  ASSERT_EQ(::stat((folder / "qxcntsae.prom").c_str(), &status), 0);
  // The mask drops the file type bits, which st_mode also carries, and keeps the permissions with
  // the set-id and sticky bits.
  EXPECT_EQ(status.st_mode & 07777, 0644u) << "the collector reads it as another user";
  std::vector<std::string> names;
  // The listing includes hidden names, so a temporary file left beside the target would show up
  // whatever it is called.
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"qxcntsae.prom"});
  // The stream was opened before the run and is read only now. Had the tool truncated or rewritten
  // the file in place, this would give the new text or a part of the old.
  std::ostringstream stillRead;
  stillRead << reader.rdbuf();
  EXPECT_EQ(stillRead.str(), older);
}

// Three ways to fail: the target name is taken, the folder does not exist, and the path is a plain
// file. The second also shows that the tool does not create the folder it is given.
TEST_F(QxhostMetrics, AWriteThatFailsIsAFailureAndLeavesNoTemporaryFile) {
  const fs::path blocked = tool_.Path("blocked");
  // The name is taken by a folder with something in it: the rename fails.
  fs::create_directories(blocked / "qxcntsae.prom/inside");
  WriteFile(tool_.Path("not-a-folder"), "x");
  const std::string cases[] = {blocked.string(), tool_.Path("missing"), tool_.Path("not-a-folder")};
  for (const std::string& folder : cases) {
    SCOPED_TRACE(folder);
    const ProcessResult run = tool_.Run({"metrics", "--textfile", folder});
    EXPECT_EQ(run.exitCode, 8) << run.err;  // the file error
    EXPECT_NE(run.err.find("cannot be written"), std::string::npos) << run.err;
  }
  // Only the blocked folder is listed, since it is the one case where a temporary file can be
  // created before the failure. What stood under the target's name must remain too.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(blocked)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"qxcntsae.prom"});
  EXPECT_TRUE(fs::exists(blocked / "qxcntsae.prom/inside"));
}

// The argument after the script becomes $0 and the others "$@", so the shell runs the tool with
// its arguments intact. With exec the tool replaces the shell, and the exit code is its own.
// Writes to /dev/full fail for lack of space.
TEST_F(QxhostMetrics, StandardOutputThatCannotBeWrittenIsAFailure) {
  // The same environment as every run, with standard output on a full device.
  const ProcessResult run = tool_.RunProgram(
      "/bin/sh", {"-c", "exec \"$0\" \"$@\" >/dev/full", QXHOST_PATH, "--plugin", QXHOST_PLUGIN_PATH, "metrics"});
  EXPECT_EQ(run.exitCode, 8) << run.err;  // the file error
  EXPECT_NE(run.err.find("cannot be written"), std::string::npos) << run.err;
}

TEST_F(QxhostMetrics, JsonCarriesTheExpositionAndItsVerdict) {
  tool_.Configure("[faults]\nQXCNTDRV_openController = -26937\n");
  const ProcessResult run = tool_.Run({"--json", "metrics"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json body = run.Json();
  EXPECT_EQ(body.value("command", ""), "metrics");
  // The defaults are the opposite of what is expected, so a key missing from the output fails the
  // check instead of passing as false.
  EXPECT_EQ(body.value("up", true), false);
  EXPECT_EQ(body.value("scrape_success", true), false);
  EXPECT_TRUE(body["textfile"].is_null());
  ASSERT_TRUE(body["problems"].is_array());
  // One cause gives one problem: the controller that does not open must not be reported again for
  // each value that could not be read after it.
  EXPECT_EQ(body["problems"].size(), 1u) << body.dump();
  const std::string text = body.value("exposition", "");
  ExpectAccepted(text);
  EXPECT_EQ(SampleValue(text, "qxcntsae_up"), 0);
}

}  // namespace
}  // namespace qxhosttest
