/*
 * Turns one sensor's optional reading and state into samples, and each missing value into both a
 * sample and a sentence in the caller's gap list. AddSensor judges the reading with
 * PlausibleCelsius first, since that verdict decides whether the temperature is exported and
 * whether the controller's own state is believed.
 */
#include "tools/qxhost/metrics/MetricsReadings.h"

#include <cmath>

namespace qxhost {

namespace {

constexpr double kStateUnknown = -1;

std::string LabelText(const MetricLabels& labels) {
  std::string text;
  for (const auto& [name, value] : labels) text += (text.empty() ? "" : ", ") + name + " " + value;
  return text;
}

}  // namespace

bool PlausibleCelsius(double reading) {
  return std::isfinite(reading) && reading >= kLowestCelsius && reading <= kHighestCelsius;
}

void AddUnavailable(MetricLabels labels, const std::string& value, MetricsExposition& out,
                    std::vector<std::string>& gaps) {
  // Built before the value label is appended, so the sentence lists only the caller's labels.
  gaps.push_back("the controller gave no " + value + " (" + LabelText(labels) + ")");
  labels.emplace_back("value", value);
  out.Add("qxcntsae_value_unavailable",
          "1 for each value the controller's properties should hold and do not; the families that would carry it are "
          "left out.",
          1, std::move(labels));
}

void AddSensor(const MetricLabels& labels, std::optional<double> reading, std::optional<double> state,
               MetricsExposition& out, std::vector<std::string>& gaps) {
  if (!reading) AddUnavailable(labels, "temperature", out, gaps);
  if (!state) AddUnavailable(labels, "sensor_state", out, gaps);
  const bool valid = reading && PlausibleCelsius(*reading);
  if (reading) {
    out.Add("qxcntsae_temperature_valid",
            "1 when the sensor's reading is a temperature; 0 when the controller reports none (0xFFFFFFFF) or one "
            "outside -60 to 200 degrees Celsius, which is then not exported.",
            valid ? 1 : 0, labels);
  }
  if (valid) {
    out.Add("qxcntsae_temperature_celsius", "The reading of the controller's temperature sensor.", *reading, labels);
  }
  // A reading of 4294967295 with state 0 gives valid 0, no temperature and state -1. When the
  // reading is missing altogether, the controller's state is passed on unchanged.
  if (state) {
    out.Add("qxcntsae_sensor_state",
            "The sensor's state as the controller judges it: 0 good, 3 critical, -1 unknown (also for a reading that "
            "is no temperature).",
            reading && !valid ? kStateUnknown : *state, labels);
  }
}

}  // namespace qxhost
