// The kernel's id of the running boot, as qxhost reads it: a controller that
// finds another id than the one of its last firmware write has been rebooted.
#pragma once

#include <string>

namespace qxsim {

// The id from /proc/sys/kernel/random/boot_id; "" when it cannot be read or is
// not one (then no reboot is told apart).
std::string ReadBootId();

}  // namespace qxsim
