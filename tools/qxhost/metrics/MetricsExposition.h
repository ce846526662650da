// The Prometheus text exposition format (version 0.0.4): metric families with
// their HELP and TYPE lines and samples, label values escaped. A family without
// samples is left out whole, so a reader never meets an empty family.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qxhost {

using MetricLabels = std::vector<std::pair<std::string, std::string>>;

struct MetricSample {
  MetricLabels labels;
  double value = 0;
};

struct MetricFamily {
  std::string name;
  std::string help;
  std::string type;  // "gauge" or "counter"
  std::vector<MetricSample> samples;
};

class MetricsExposition {
 public:
  // The family of that name, made at its first use; later uses add samples to it,
  // so each family's samples stay together whatever order they come in.
  MetricFamily& Family(const std::string& name, const std::string& help, const std::string& type = "gauge");
  void Add(const std::string& name, const std::string& help, double value, MetricLabels labels = {});
  // Every family of `other`, its samples after this one's of the same name.
  void Append(const MetricsExposition& other);

  std::string Text() const;

 private:
  std::vector<MetricFamily> families_;
};

// Backslash, double quote and line feed escaped, as a label value needs.
std::string EscapeLabelValue(const std::string& value);
// Backslash and line feed escaped, as a HELP text needs.
std::string EscapeHelp(const std::string& help);
// The shortest text that reads back as the same double; NaN, +Inf, -Inf.
std::string MetricValueText(double value);

}  // namespace qxhost
