// Values the controller's bag should hold, exported so that none can vanish
// unnoticed: a sensor's reading only when it is a temperature, and a series for
// every value the bag lacks.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/qxhost/metrics/MetricsExposition.h"

namespace qxhost {

// Readings outside this range (the driver's 0xFFFFFFFF for "no reading" among
// them) are no temperature.
inline constexpr double kLowestCelsius = -60;
inline constexpr double kHighestCelsius = 200;

bool PlausibleCelsius(double reading);

// qxcntsae_temperature_celsius when the reading is plausible, qxcntsae_temperature_valid
// always, and qxcntsae_sensor_state, -1 (unknown) whatever the controller says for a
// reading that is none. A value the bag lacks is told by AddUnavailable.
void AddSensor(const MetricLabels& labels, std::optional<double> reading, std::optional<double> state,
               MetricsExposition& out, std::vector<std::string>& gaps);

// qxcntsae_value_unavailable 1 for `value`, and the gap named in `gaps`.
void AddUnavailable(MetricLabels labels, const std::string& value, MetricsExposition& out,
                    std::vector<std::string>& gaps);

}  // namespace qxhost
