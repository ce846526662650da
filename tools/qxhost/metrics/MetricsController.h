// What the plug-in tells of each controller item, as metric families: identity,
// sensors, storage and the update state this process sees.
#pragma once

#include "tools/qxhost/metrics/MetricsExposition.h"
#include "tools/qxhost/session/PluginSession.h"

namespace qxhost {

// The families of every item, added only once all were read: raises HostFailure
// for the first step that fails, leaving `exposition` as it was. False when the
// plug-in reports no items (the controller did not answer its discovery).
bool AddControllerMetrics(PluginSession& session, MetricsExposition& exposition);

}  // namespace qxhost
