// The firmware update state of this machine, as qxhost's records tell it: the
// plug-in of the metrics process only knows the updates it runs itself, which
// are none.
#pragma once

#include <cstdint>
#include <string>

#include "tools/qxhost/records/UpdateLock.h"

namespace qxhost {

// While a qxhost update of `item` holds the update lock, the state its holder
// last saw (-3 examining until it has begun); with a pending reboot 4; with a
// lock that cannot be read 0 (unknown); otherwise 2 (idle).
std::int32_t MachineUpdateState(const std::string& item, const UpdateLockView& lock, bool rebootPending);

}  // namespace qxhost
