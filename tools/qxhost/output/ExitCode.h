// What qxhost tells its caller through the process exit status. Each kind of
// outcome a script acts on differently has its own code.
#pragma once

namespace qxhost {

enum class ExitCode : int {
  kOk = 0,
  kInternal = 1,        // an unexpected failure inside the tool
  kUsage = 2,           // bad command line, or ITEM needed because there are several items
  kLoadFailed = 3,      // the plug-in cannot be loaded, created or initialised
  kItemNotFound = 4,    // no item of that name, or no items (no driver, or no controller answered)
  kRefused = 5,         // refused: the acceptance rules, the item's state, the rights, the request
  kRebootRequired = 6,  // `status --exit-code`: the update is applied and waits for a reboot
  kBusy = 7,            // another update or self test holds qxhost's update lock: try later
  kFileError = 8,       // a file cannot be read, or standard output cannot be written
  kSelfTestFailed = 9,  // the self test ran and the controller reports it failed
  kDriverFailure = 10,  // the operation failed inside the plug-in or the controller driver
};

constexpr int ToInt(ExitCode code) { return static_cast<int>(code); }

// For --help; README.md and the man page carry the same table.
constexpr const char* kExitCodeHelp =
    "Exit codes:\n"
    "  0  success (also: an update skipped because the same version is installed)\n"
    "  1  unexpected failure inside qxhost\n"
    "  2  usage error (also: several items and no ITEM given)\n"
    "  3  the plug-in cannot be loaded, created or initialised\n"
    "  4  item not found, or no items: no controller driver, or no controller answered\n"
    "  5  refused: the acceptance rules refuse the file, the update failed in state 5, or the item's state,\n"
    "     the user's rights or the request do not allow the operation\n"
    "  6  status --exit-code: the firmware update waits for a reboot\n"
    "  7  busy: another qxhost update or self test is running; try again later\n"
    "  8  file error: a file cannot be read, or standard output cannot be written\n"
    "  9  the self test ran and failed\n"
    " 10  the operation failed inside the plug-in or the controller driver\n";

}  // namespace qxhost
