// What the plug-in tells of each controller item, as metric families: identity,
// sensors, storage and the machine's update state.
#pragma once

#include <string>
#include <vector>

#include "tools/qxhost/metrics/MetricsExposition.h"
#include "tools/qxhost/session/PluginSession.h"

namespace qxhost {

// The families of every item, added only once all were read: raises HostFailure
// for the first step that fails, leaving `exposition` as it was. False when the
// plug-in reports no items (the controller did not answer its discovery). Each
// value the controller's properties lack is named in `gaps`.
bool AddControllerMetrics(PluginSession& session, MetricsExposition& exposition, std::vector<std::string>& gaps);

}  // namespace qxhost
