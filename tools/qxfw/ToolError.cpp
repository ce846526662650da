/*
 * Turns the current errno into message text, saving it before string building can change it.
 */
#include "tools/qxfw/ToolError.h"

#include <cerrno>
#include <cstring>

namespace qxfwtool {

std::string ErrnoText(const std::string& what) {
  const int error = errno;
  return what + ": " + std::strerror(error);
}

}  // namespace qxfwtool
