// A failure the tool reports to its user with a message and an exit code.
#pragma once

#include <stdexcept>
#include <string>

#include "tools/common/ExitCode.h"

namespace qxfwtool {

class ToolError : public std::runtime_error {
 public:
  ToolError(qxtools::ExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  qxtools::ExitCode Code() const noexcept { return code_; }

 private:
  qxtools::ExitCode code_;
};

// "what: strerror(errno)" with errno read now.
std::string ErrnoText(const std::string& what);

}  // namespace qxfwtool
