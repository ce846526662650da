// What qxfw tells its caller through the process exit status.
#pragma once

namespace qxfwtool {

enum class ExitCode : int {
  kOk = 0,         // written, or the file is valid / would be accepted
  kInternal = 1,   // an unexpected failure inside the tool
  kUsage = 2,      // bad command line
  kFileError = 3,  // a file cannot be read or written (standard output too), or the output exists
  kRefused = 4,    // the file is malformed, or the controller would refuse it
  kSkipped = 5,    // the controller would skip it: the same version is installed
};

constexpr int ToInt(ExitCode code) { return static_cast<int>(code); }

// The "kind" of a JSON failure document.
constexpr const char* ExitCodeName(ExitCode code) {
  switch (code) {
    case ExitCode::kOk:
      return "success";
    case ExitCode::kInternal:
      return "internal";
    case ExitCode::kUsage:
      return "usage";
    case ExitCode::kFileError:
      return "file error";
    case ExitCode::kRefused:
      return "refused";
    case ExitCode::kSkipped:
      return "skipped";
  }
  return "internal";
}

// For --help.
constexpr const char* kExitCodeHelp =
    "Exit codes:\n"
    "  0  success: file written, or the file is valid / would be accepted\n"
    "  1  unexpected internal failure\n"
    "  2  usage error\n"
    "  3  file error: cannot read or write a file (standard output too), or the output exists without --force\n"
    "  4  refused: the file is malformed, or the controller would refuse it\n"
    "  5  skipped: the controller would skip the update (same version installed, no --force)\n";

}  // namespace qxfwtool
