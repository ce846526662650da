// The shipped alert rules in the real Prometheus server, their `for:` cut to a few
// seconds, over real node exporters serving what `qxhost metrics --textfile` wrote
// on simulated hosts: one host per bad state, all in one server, each with its
// alert firing within a minute, and a healthy host with none. Loopback only; every
// wait only bounds a failure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "tests/tools/qxhost/LiveTool.h"
#include "tests/tools/qxhost/MetricsEngines.h"
#include "tests/tools/qxhost/QxhostProcess.h"
#include "tools/common/UniqueFd.h"

namespace qxhosttest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Simulated hosts are brought into one bad state each and write their metrics to a folder; a node
// exporter serves each folder, and one Prometheus server evaluates the alert rules over them. A
// host's state must be set before its metrics are written. Hosts are known to the server by their
// exporters' addresses, so expected alerts can be listed only after the start. The test then polls
// the server until they fire. A second test holds a real update midway and reads its state through
// an exporter, without Prometheus.
constexpr auto kFiringLimit = 60s;
// Has to stay well below kFiringLimit, which also covers scraping and rule evaluation.
constexpr int kShortForSeconds = 3;

// Creates the parent folders first, since a host's state folders may not exist yet; those that do
// are left alone. The stream is a temporary, so the file is flushed and closed when the statement
// ends.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The simulator alone, without the driver's folder: the lock service's.
std::string LoaderPathWithoutDriver() {
  const std::string path = QXHOST_SIMULATOR_DIR;
  // Drops the first entry of the colon-separated path: "a:b" gives "b". Without a colon, npos + 1
  // wraps to 0 and the whole path is returned.
  return path.substr(path.find(':') + 1);
}

// One simulated machine: its records, its textfile folder and its node exporter.
struct Host {
  // Members are built in declaration order, so tool has to stay above folder, which asks it for a
  // path. The exporter is null until StartPrometheus.
  explicit Host(std::string hostName) : name(std::move(hostName)), folder(tool.Path("textfile")) {
    fs::create_directories(folder);
  }

  // qxhost metrics --textfile, its exposition checked by promtool.
  void WriteMetrics() {
    const ProcessResult run = tool.Run({"metrics", "--textfile", folder.string()});
    // Expected to be 0 on the hosts without a driver or controller too: their trouble has to show
    // in the metrics, not in the exit code.
    EXPECT_EQ(run.exitCode, 0) << name << ": " << run.err;
    const PromtoolVerdict verdict = CheckWithPromtool(ReadFile(Textfile()), tool.Path(""));
    EXPECT_TRUE(verdict.accepted) << name << ": " << verdict.output;
  }
  fs::path Textfile() const { return folder / "qxcntsae.prom"; }
  // Holds the update lock and the reboot marker, which the tests place there by hand to imitate
  // another run.
  fs::path RunFolder() const { return fs::path(tool.StateRoot()) / "run/qxhost"; }

  std::string name;
  QxhostProcess tool;
  fs::path folder;
  // Declared last and so destroyed first, while the tool and the folder it serves still exist.
  std::unique_ptr<NodeExporter> exporter;
};

using AlertsByInstance = std::map<std::string, std::set<std::string>>;

// One look at the server. The text keeps the raw reply, pending alerts included, so a failed check
// can show how far an alert had got.
struct FiringAlerts {
  AlertsByInstance byInstance;
  std::map<std::string, nlohmann::json> labels;  // "<alert> <instance>": its labels
  std::string text;
};

FiringAlerts Firing(const PrometheusServer& prometheus) {
  FiringAlerts firing;
  const nlohmann::json data = prometheus.Api("alerts");
  // No usable reply gives an empty result, which AwaitFiring takes as "not yet" and asks again.
  if (!data.is_object()) return firing;
  firing.text = data.dump();
  for (const nlohmann::json& alert : data["alerts"]) {
    // A pending alert is one whose `for:` time is still running; it does not count yet.
    if (alert.value("state", "") != "firing") continue;
    const nlohmann::json& labels = alert["labels"];
    const std::string instance = labels.value("instance", "");
    firing.byInstance[instance].insert(labels.value("alertname", ""));
    // Alerts that share name and instance but differ in other labels share this key, and the last
    // one read stays.
    firing.labels[labels.value("alertname", "") + " " + instance] = labels;
  }
  return firing;
}

class FleetAlerts : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [path, package] : {std::pair<std::string, std::string>{QX_PROMETHEUS_PATH, "prometheus"},
                                        {QX_PROMTOOL_PATH, "prometheus"},
                                        {QX_NODE_EXPORTER_PATH, "prometheus-node-exporter"}}) {
      const std::string missing = MissingEngine(path, package);
      // A missing program is a failure and not a skip. gtest does not run the test body after a
      // fatal failure in SetUp.
      if (!missing.empty()) GTEST_FAIL() << missing;
    }
  }

  // The reference stays good while more hosts are added, because a growing vector moves the
  // pointers and not the hosts.
  Host& AddHost(const std::string& name, const std::string& ini = "") {
    hosts_.push_back(std::make_unique<Host>(name));
    hosts_.back()->tool.Configure(ini);
    return *hosts_.back();
  }

  // Starts every host's node exporter and Prometheus over them (and over `extra`
  // targets); the server's instance label of each host is its exporter's address.
  std::unique_ptr<PrometheusServer> StartPrometheus(const std::vector<std::string>& extra) {
    // The exporters come first: the server is given its list of targets when it is made, and an
    // exporter's address is taken once it has started.
    std::vector<std::string> targets = extra;
    for (const auto& host : hosts_) {
      host->exporter = std::make_unique<NodeExporter>(host->folder.string(), host->tool.Path(""));
      EXPECT_TRUE(host->exporter->Started()) << host->name << ": " << host->exporter->Log();
      // The expectation above records the failure, and null tells the caller to stop.
      if (!host->exporter->Started()) return nullptr;
      targets.push_back(host->exporter->Address());
      instanceOf_[host->name] = host->exporter->Address();
    }
    const std::string rules = scratch_.Path("qxcntsae-alerts.yml");
    // The shortened rules go to a scratch copy, so the shipped file is left as it is.
    WriteFile(rules, WithShortFor(ReadFile(QX_ALERT_RULES), kShortForSeconds));
    auto prometheus = std::make_unique<PrometheusServer>(targets, rules, scratch_.Path(""));
    EXPECT_TRUE(prometheus->Started()) << prometheus->Log();
    if (!prometheus->Started()) return nullptr;
    return prometheus;
  }

  // For use after StartPrometheus; before that, or for an unknown name, operator[] adds and
  // returns an empty string.
  std::string Instance(const std::string& host) { return instanceOf_[host]; }

  // Until each instance has at least its alerts firing; the last view either way.
  FiringAlerts AwaitFiring(const PrometheusServer& prometheus, const AlertsByInstance& wanted) {
    // Replaced on each poll, so after a timeout the caller sees the view that fell short. Alerts
    // beyond the wanted ones do not hold up the wait; the caller decides whether they matter.
    FiringAlerts last;
    WaitUntil(
        [&] {
          last = Firing(prometheus);
          for (const auto& [instance, alerts] : wanted) {
            for (const std::string& alert : alerts) {
              // operator[] gives an instance without alerts an empty set, which counts as lacking
              // this one.
              if (last.byInstance[instance].count(alert) == 0) return false;
            }
          }
          return true;
        },
        kFiringLimit);
    return last;
  }

  // Serves the fixture for its folder: the shortened rules and the path handed to the server.
  QxhostProcess scratch_;
  std::vector<std::unique_ptr<Host>> hosts_;
  std::map<std::string, std::string> instanceOf_;
};

// The history of a failed update, as qxhost writes it.
constexpr const char kFailedUpdateHistory[] =
    R"({"time":1700000100,"event":"start","run":"1-1","command":"update","item":"i1","pid":1,"file":"fw.bin","file_version":"22.0.0"})"
    "\n"
    R"({"time":1700000160,"event":"end","run":"1-1","command":"update","item":"i1","pid":1,"file":"fw.bin","file_version":"22.0.0","result":"failed","hresult_name":"QX_E_UPDATE_FAILED"})"
    "\n";

TEST_F(FleetAlerts, EveryBadStateFiresForItsHostAndAHealthyHostHasNone) {
  struct State {
    const char* host;
    const char* ini;
    const char* alert;
  };
  // A null alert marks the host that must stay quiet. Rows with an empty ini, apart from the
  // healthy one, get their state further down from a file, a held lock, the loader path or a
  // changed file time. In "hot-but-good" the temperature value alone is set to 110, so the high
  // alert has to come from the reading and not from a critical state.
  const State states[] = {
      {"healthy", "", nullptr},
      {"critical", "[u32]\n0x20044C00 = 2\n", "QxcntsaeTemperatureCritical"},
      {"hot-but-good", "[u32]\n0x20013100 = 110\n", "QxcntsaeTemperatureHigh"},
      {"state-unknown", "[u32]\n0x20044C00 = 0\n", "QxcntsaeSensorStateNotGood"},
      {"unreported", "[u32]\n0x20013100 = 0xFFFFFFFF\n", "QxcntsaeTemperatureUnreported"},
      {"temperature-fault", "[faults]\n0x20013100 = -26934\n", "QxcntsaeValueUnavailable"},
      {"selftest-failed", "[selftest]\nresult = -26937\n", "QxcntsaeSelfTestFailed"},
      {"update-failed", "", "QxcntsaeUpdateFailed"},
      {"update-too-long", "", "QxcntsaeUpdateRunningLong"},
      {"reboot-too-old", "", "QxcntsaeRebootPending"},
      {"no-driver", "", "QxcntsaeDriverMissing"},
      {"no-controller", "[faults]\nQXCNTDRV_openController = -26937\n", "QxcntsaeControllerUnreachable"},
      {"stale", "", "QxcntsaeMetricsStale"},
      {"deleted", "", "QxcntsaeMetricsMissing"},
      {"critical-then-unreachable", "[u32]\n0x20044C00 = 2\n", "QxcntsaeTemperatureCritical"},
  };
  std::map<std::string, Host*> byName;
  for (const State& state : states) byName[state.host] = &AddHost(state.host, state.ini);

  // Run before the metrics are written, so that they can report the failed result.
  const ProcessResult selftest = byName["selftest-failed"]->tool.Run({"selftest"});
  EXPECT_NE(selftest.exitCode, 0) << selftest.out;
  WriteFile(fs::path(byName["update-failed"]->tool.StateRoot()) / "var/lib/qxhost/history.jsonl",
            kFailedUpdateHistory);
  // The fixed start time lies far in the past, so the age of the pending reboot does not depend on
  // how fast the test runs.
  WriteFile(byName["reboot-too-old"]->RunFolder() / "reboot-pending",
            R"({"item":"i1","file":"fw.bin","version":"22.0.0","since":1700000000,"pid":42})"
            "\n");
  byName["no-driver"]->tool.SetLoaderPath(LoaderPathWithoutDriver());
  // This test holds the update lock the way a qxhost update begun long ago does.
  Host& longUpdate = *byName["update-too-long"];
  // Kept in a local for the rest of the test: closing the descriptor would let the lock go, and
  // the metrics written below would show no running update.
  const qxtools::UniqueFd lock = HoldUpdateLock(
      longUpdate.RunFolder(),
      R"({"pid":4242,"command":"update","item":"i1","file":"fw.bin","started":1700000000,"state":-2})");
  ASSERT_TRUE(lock);

  // What shapes a host's metrics has to be in place by now, because the textfile is a snapshot and
  // does not follow later changes.
  for (const auto& host : hosts_) host->WriteMetrics();
  // Written an hour ago, as when the timer stopped.
  const timespec anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  // Has to follow WriteMetrics, which would give the file a fresh time. The content stays good;
  // only its age is wrong.
  ASSERT_EQ(::utimensat(AT_FDCWD, byName["stale"]->Textfile().c_str(), anHourAgo, 0), 0);

  // A node exporter that is not there: a port nobody listens on.
  const std::string downTarget = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
  const std::unique_ptr<PrometheusServer> prometheus = StartPrometheus({downTarget});
  ASSERT_TRUE(prometheus);

  // The deleted file must have been seen first.
  const std::string deleted = Instance("deleted");
  // Waits until the server holds a sample of the file's time. Removed sooner, the file would leave
  // no trace on the server that this host ever had metrics.
  EXPECT_TRUE(WaitUntil(
      [&] { return !prometheus->Query("node_textfile_mtime_seconds{instance=\"" + deleted + "\"}").empty(); },
      kFiringLimit))
      << prometheus->Log();
  fs::remove(byName["deleted"]->Textfile());

  // Built this late because the instance names are the exporters' addresses. The down target has
  // no Host and goes in by its own address.
  AlertsByInstance wanted;
  for (const State& state : states) {
    if (state.alert != nullptr) wanted[Instance(state.host)].insert(state.alert);
  }
  wanted[downTarget].insert("QxcntsaeNodeExporterDown");
  FiringAlerts firing = AwaitFiring(*prometheus, wanted);
  // Each alert is checked singly after the wait, so a timeout names the hosts that lack theirs.
  // Further alerts on the same host are accepted here.
  for (const State& state : states) {
    if (state.alert == nullptr) continue;
    EXPECT_EQ(firing.byInstance[Instance(state.host)].count(state.alert), 1u)
        << state.host << " has no " << state.alert << " firing: " << firing.text;
  }
  EXPECT_EQ(firing.byInstance[downTarget].count("QxcntsaeNodeExporterDown"), 1u) << firing.text;

  // The fleet-facing alerts carry the controller's identity.
  const nlohmann::json labels = firing.labels["QxcntsaeTemperatureCritical " + Instance("critical")];
  EXPECT_EQ(labels.value("model", ""), "QX C-7200") << labels.dump();
  EXPECT_EQ(labels.value("serial_number", ""), "QXC7200-004711") << labels.dump();
  EXPECT_EQ(labels.value("firmware_version", ""), "21.8.0f158") << labels.dump();

  // Critical, then unreachable: still critical, and unreachable besides.
  Host& worse = *byName["critical-then-unreachable"];
  // The new settings no longer give the critical value, and the controller cannot be opened to
  // read one. The critical alert can therefore last only through what was learned earlier.
  worse.tool.Configure("[faults]\nQXCNTDRV_openController = -26937\n");
  worse.WriteMetrics();
  wanted = {{Instance(worse.name), {"QxcntsaeTemperatureCritical", "QxcntsaeControllerUnreachable"}}};
  firing = AwaitFiring(*prometheus, wanted);
  // Compares the exact set, unlike the checks above: a third alert firing on this host fails the
  // test.
  EXPECT_EQ(firing.byInstance[Instance(worse.name)],
            (std::set<std::string>{"QxcntsaeTemperatureCritical", "QxcntsaeControllerUnreachable"}))
      << firing.text;

  // By now any alert of the healthy host would have fired too.
  const nlohmann::json all = prometheus->Api("alerts");
  // The list is not filtered by state, so an alert of the healthy host that is merely pending
  // fails the test as well. QxcntsaeMetricsAbsent may not appear for any instance.
  for (const nlohmann::json& alert : all["alerts"]) {
    EXPECT_NE(alert["labels"].value("instance", ""), Instance("healthy")) << alert.dump();
    EXPECT_NE(alert["labels"].value("alertname", ""), "QxcntsaeMetricsAbsent") << alert.dump();
  }
}

// While an update is held in the simulated driver, the host's metrics, as its node
// exporter serves them, show the machine's update running.
TEST(FleetHeldUpdate, TheHostsMetricsShowTheRunningUpdate) {
  if (::geteuid() != 0 && ::access("/etc/qxonic/share/config.cdf", F_OK) != 0) {
    GTEST_SKIP() << "updates need root without the marker file";
  }
  const std::string missing = MissingEngine(QX_NODE_EXPORTER_PATH, "prometheus-node-exporter");
  if (!missing.empty()) FAIL() << missing;
  QxhostProcess host;
  const std::string hold = host.Path("hold");
  // The hold file exists before the update starts, so the update cannot run to its end before its
  // metrics have been read.
  std::ofstream(hold) << "held\n";
  host.Configure("[firmware]\nduration_ms = 0\nhold_file = " + hold + "\n");
  host.SetEnv("SYSLATCH_DIR", host.Path("latch"));
  const std::string file = host.PackFirmwareFile();
  ASSERT_FALSE(file.empty());
  const fs::path folder = host.Path("textfile");
  fs::create_directories(folder);
  const NodeExporter exporter(folder.string(), host.Path(""));
  ASSERT_TRUE(exporter.Started()) << exporter.Log();

  // Runs beside the test, whereas host.Run returns a finished result. The settings, latch folder
  // and state root must be the ones host uses, or the metrics run would look at a different
  // simulated machine.
  LiveTool update(QXHOST_PATH, {"--plugin", QXHOST_PLUGIN_PATH, "update", file},
                  {"LD_LIBRARY_PATH=" QXHOST_SIMULATOR_DIR, "QXSIM_CONFIG=" + host.Path("sim.ini"),
                   "SYSLATCH_DIR=" + host.Path("latch"), "QXHOST_ROOT=" + host.StateRoot(),
                   "DBUS_SYSTEM_BUS_ADDRESS=" + host.NoBus()},
                  host.Path("update.err"));
  const fs::path lockFile = fs::path(host.StateRoot()) / "run/qxhost/update.lock";
  // Metrics taken before the lock file shows state -2 could miss the update, so the test waits for
  // that text first.
  const bool writing =
      WaitUntil([&] { return ReadFile(lockFile).find("\"state\":-2") != std::string::npos; }, kFiringLimit);
  ASSERT_TRUE(writing) << "no write began: " << ReadFile(host.Path("update.err"));

  const ProcessResult run = host.Run({"metrics", "--textfile", folder.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Read from the exporter and not from the file, so the values are checked as a scrape would get
  // them.
  const std::optional<std::string> served = exporter.Metrics();
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(SampleValue(*served, "qxcntsae_update_state"), -2) << *served;
  EXPECT_EQ(SampleValue(*served, "qxcntsae_update_lock_held"), 1);
  // The running state is published twice, as the update's own and as that of the lock's holder,
  // picked here by its command label. Both must say -2.
  EXPECT_EQ(SampleValue(*served, "qxcntsae_update_lock_holder_state", {{"command", "update"}}), -2);
  EXPECT_TRUE(HasFamily(*served, "qxcntsae_update_lock_started_timestamp_seconds"));

  // Lets the held update go on; it must not happen before the samples above were fetched.
  fs::remove(hold);
  const std::optional<LiveEnd> end = update.Wait(60s);
  ASSERT_TRUE(end.has_value()) << "the update did not end";
  EXPECT_EQ(end->code, 0) << end->err;
  const ProcessResult after = host.Run({"metrics"});
  // Without --textfile the metrics go to standard output. The same samples now show the end: state
  // 4 and the lock free.
  EXPECT_EQ(SampleValue(after.out, "qxcntsae_update_state"), 4) << after.out;
  EXPECT_EQ(SampleValue(after.out, "qxcntsae_update_lock_held"), 0);
}

}  // namespace
}  // namespace qxhosttest
