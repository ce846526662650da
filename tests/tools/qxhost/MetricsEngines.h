// The Prometheus engines the metrics are for, driven by tests: promtool's check of
// an exposition and a node exporter serving a textfile folder on a loopback port.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/common/UniqueFd.h"

namespace qxhosttest {

// Empty when the program is there; otherwise what to install.
std::string MissingEngine(const std::string& path, const std::string& package);

struct PromtoolVerdict {
  bool accepted = false;
  std::string output;
};
// promtool check metrics over `exposition`; `scratch` is a folder for its files.
PromtoolVerdict CheckWithPromtool(const std::string& exposition, const std::string& scratch);

// The value of the sample `name` carrying at least `labels` (values unescaped), when
// the exposition has one.
std::optional<double> SampleValue(const std::string& exposition, const std::string& name,
                                  const std::vector<std::pair<std::string, std::string>>& labels = {});
// Whether any sample of the family `name` is there.
bool HasFamily(const std::string& exposition, const std::string& name);

// `record` as the update lock's file in `runFolder`, held the way a running qxhost
// update holds it for as long as the descriptor lives; an empty one (a test
// failure) when it cannot be held.
qxtools::UniqueFd HoldUpdateLock(const std::filesystem::path& runFolder, const std::string& record);

// A port nobody holds right now (0 when none could be had): a server started on
// it may still lose it to another process.
int FreeLoopbackPort();

// A server on 127.0.0.1 and a free port, started from `argv` with "{port}" in an
// argument replaced by the port, ready once GET `readyPath` answers 200; retried on
// another port when it does not come up; killed with the object.
class LoopbackServer {
 public:
  LoopbackServer(std::vector<std::string> argv, const std::string& readyPath, const std::string& log);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // False (with its log in `Log()`) when it did not come up.
  bool Started() const { return pid_ > 0; }
  int Port() const { return port_; }
  // GET `path`: the body of a 200 answer; nothing (a test failure) otherwise.
  std::optional<std::string> Body(const std::string& path) const;
  std::string Log() const;

 private:
  bool Start(const std::vector<std::string>& argv, const std::string& readyPath);
  void Stop();

  std::string log_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// prometheus-node-exporter with only the textfile collector, reading `folder`.
class NodeExporter {
 public:
  NodeExporter(const std::string& folder, const std::string& scratch);

  bool Started() const { return server_.Started(); }
  // "127.0.0.1:PORT", as a scrape target.
  std::string Address() const { return "127.0.0.1:" + std::to_string(server_.Port()); }
  // GET /metrics: the body of a 200 answer; nothing (a test failure) otherwise.
  std::optional<std::string> Metrics() const { return server_.Body("/metrics"); }
  std::string Log() const { return server_.Log(); }

 private:
  LoopbackServer server_;
};

// The Prometheus server scraping `targets` as the job "node" and evaluating the
// rules in `rulesFile`, both every second, its data in `scratch`.
class PrometheusServer {
 public:
  PrometheusServer(const std::vector<std::string>& targets, const std::string& rulesFile, const std::string& scratch);

  bool Started() const { return server_.Started(); }
  // The "data" of GET /api/v1/<path>; null (a test failure) when there is none.
  nlohmann::json Api(const std::string& path) const;
  // The result of an instant query.
  nlohmann::json Query(const std::string& promql) const;
  std::string Log() const { return server_.Log(); }

 private:
  LoopbackServer server_;
};

// `rules` with every `for:` duration set to `seconds`.
std::string WithShortFor(const std::string& rules, int seconds);

}  // namespace qxhosttest
