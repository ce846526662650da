// qxhost metrics [--textfile DIR]: the controller's state and qxhost's own
// records in the Prometheus text exposition format.
#pragma once

#include <memory>

#include "tools/qxhost/commands/Command.h"

namespace qxhost {

std::unique_ptr<Command> MakeMetricsCommand();

}  // namespace qxhost
