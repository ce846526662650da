#include "tools/qxfw/FileCopy.h"

#include <cstdint>
#include <limits>

#include "tools/qxfw/ToolError.h"

namespace qxfwtool {

qxtools::SealedFileCopy CopyFile(const std::string& path) {
  try {
    // Nothing larger fits an image's 32-bit byte count.
    return qxtools::SealedFileCopy(path, std::numeric_limits<std::uint32_t>::max());
  } catch (const qxtools::FileRefused& refused) {
    const bool tooLarge = refused.reason() == qxtools::FileRefused::Reason::kTooLarge;
    throw ToolError(tooLarge ? qxtools::ExitCode::kRefused : qxtools::ExitCode::kFileError, refused.what());
  }
}

}  // namespace qxfwtool
