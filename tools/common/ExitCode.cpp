#include "tools/common/ExitCode.h"

#include <cstdio>

namespace qxtools {

const char* ExitCodeKind(ExitCode code) {
  for (const ExitCodeRow& row : kExitCodes) {
    if (row.code == code) return row.kind;
  }
  return "internal";
}

std::string ExitCodeHelp(Tool tool) {
  std::string help = "Exit codes:\n";
  for (const ExitCodeRow& row : kExitCodes) {
    if ((row.tools & static_cast<unsigned>(tool)) == 0) continue;
    char number[8];
    std::snprintf(number, sizeof number, "%3d  ", ToInt(row.code));
    help += number;
    help += row.meaning;
    help += '\n';
  }
  return help;
}

}  // namespace qxtools
