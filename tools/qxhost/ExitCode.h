// What qxhost tells its caller through the process exit status.
#pragma once

namespace qxhost {

enum class ExitCode : int {
  kOk = 0,
  kInternal = 1,        // an unexpected failure inside the tool
  kUsage = 2,           // bad command line, or ITEM needed because there are several items
  kLoadFailed = 3,      // the plug-in cannot be loaded, created or initialised
  kItemNotFound = 4,    // no item of that name, or the plug-in reports no items
  kRefused = 5,         // the plug-in refused or failed the operation
  kRebootRequired = 6,  // `status --exit-code`: the update is applied and waits for a reboot
  kBusy = 7,            // another update or self test holds qxhost's update lock: try later
};

constexpr int ToInt(ExitCode code) { return static_cast<int>(code); }

// For --help; README.md carries the same table.
constexpr const char* kExitCodeHelp =
    "Exit codes:\n"
    "  0  success\n"
    "  1  unexpected failure inside qxhost\n"
    "  2  usage error (also: several items and no ITEM given)\n"
    "  3  the plug-in cannot be loaded, created or initialised\n"
    "  4  item not found, or the plug-in reports no items\n"
    "  5  the plug-in refused or failed the operation (status --exit-code: the update failed)\n"
    "  6  status --exit-code: the firmware update waits for a reboot\n"
    "  7  busy: another qxhost update or self test is running; try again later\n";

}  // namespace qxhost
