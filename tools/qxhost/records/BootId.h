// The kernel's id of the running boot: a record written under one id and read
// under another outlived a reboot.
#pragma once

#include <string>

namespace qxhost {

inline constexpr const char kBootIdFile[] = "/proc/sys/kernel/random/boot_id";

// The id (36 characters of hex digits and dashes); "" when it cannot be read or is none.
std::string ReadBootId();

}  // namespace qxhost
