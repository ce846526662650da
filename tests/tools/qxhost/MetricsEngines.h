// The Prometheus engines the metrics are for, driven by tests: promtool's check of
// an exposition and a node exporter serving a textfile folder on a loopback port.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// prometheus-node-exporter with only the textfile collector, reading `folder`, on
// 127.0.0.1 and a free port; killed with the object.
class NodeExporter {
 public:
  NodeExporter(const std::string& folder, const std::string& scratch);
  ~NodeExporter();
  NodeExporter(const NodeExporter&) = delete;
  NodeExporter& operator=(const NodeExporter&) = delete;

  // False (with its log in `Log()`) when it did not come up.
  bool Started() const { return pid_ > 0; }
  // GET /metrics: the body of a 200 answer; nothing (a test failure) otherwise.
  std::optional<std::string> Metrics() const;
  std::string Log() const;

 private:
  bool Start(const std::string& folder);
  void Stop();

  std::string log_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace qxhosttest
