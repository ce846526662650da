// What qxhost and qxfw tell their caller through the process exit status: one
// table for both, so a code means the same in each. Each tool returns the rows
// marked for it, and its --help, manual page, README and JSON schema list them.
#pragma once

#include <string>

namespace qxtools {

enum class ExitCode : int {
  kOk = 0,
  kInternal = 1,        // an unexpected failure inside the tool
  kUsage = 2,           // bad command line, or ITEM needed because there are several items
  kLoadFailed = 3,      // the plug-in cannot be loaded, created or initialised
  kItemNotFound = 4,    // no item of that name, or no items (no driver, or no controller answered)
  kRefused = 5,         // refused: the acceptance rules, the item's state, the rights, the request
  kRebootPending = 6,   // `status --exit-code`, `verify`: the update is applied and waits for a reboot
  kBusy = 7,            // another update or self test holds qxhost's update lock: try later
  kFileError = 8,       // a file cannot be read or written, standard output included
  kSelfTestFailed = 9,  // the self test ran and the controller reports it failed
  kDriverFailure = 10,  // the operation failed inside the plug-in or the controller driver
};

constexpr int ToInt(ExitCode code) { return static_cast<int>(code); }

enum class Tool : unsigned { kQxhost = 1, kQxfw = 2 };

struct ExitCodeRow {
  ExitCode code;
  const char* kind;  // a JSON failure document's "kind"
  unsigned tools;    // bits of Tool
  const char* meaning;
};

constexpr unsigned kBothTools = static_cast<unsigned>(Tool::kQxhost) | static_cast<unsigned>(Tool::kQxfw);
constexpr unsigned kQxhostOnly = static_cast<unsigned>(Tool::kQxhost);

inline constexpr ExitCodeRow kExitCodes[] = {
    {ExitCode::kOk, "success", kBothTools,
     "success (also: the same version is installed, so the update is or would be skipped)"},
    {ExitCode::kInternal, "internal", kBothTools, "unexpected failure inside the tool"},
    {ExitCode::kUsage, "usage", kBothTools, "usage error (also: several items and no ITEM given)"},
    {ExitCode::kLoadFailed, "load failed", kQxhostOnly, "the plug-in cannot be loaded, created or initialised"},
    {ExitCode::kItemNotFound, "item not found", kQxhostOnly,
     "item not found, or no items: no controller driver, or no controller answered"},
    {ExitCode::kRefused, "refused", kBothTools,
     "refused: the file is malformed or the acceptance rules refuse it, the update failed in state 5 or was not "
     "applied after its reboot, or the item's state, the user's rights or the request do not allow the operation"},
    {ExitCode::kRebootPending, "reboot pending", kQxhostOnly,
     "status --exit-code, verify: the firmware update waits for a reboot"},
    {ExitCode::kBusy, "busy", kQxhostOnly, "busy: another qxhost update or self test is running; try again later"},
    {ExitCode::kFileError, "file error", kBothTools,
     "file error: a file cannot be read or written, the output exists without --force, or standard output "
     "cannot be written"},
    {ExitCode::kSelfTestFailed, "self test failed", kQxhostOnly, "the self test ran and failed"},
    {ExitCode::kDriverFailure, "driver failure", kQxhostOnly,
     "the operation failed inside the plug-in or the controller driver"},
};

// The row's "kind"; "internal" for a code outside the table.
const char* ExitCodeKind(ExitCode code);

// "Exit codes:" and one line per code `tool` returns, for --help.
std::string ExitCodeHelp(Tool tool);

}  // namespace qxtools
