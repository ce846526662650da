/*
 * Opens a file and copies it in two separate steps, turning the shared reader's refusals into
 * ToolError so that callers handle one exception type.
 */
#include "tools/qxfw/FileCopy.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "tools/qxfw/ToolError.h"

namespace qxfwtool {

namespace {

// Only FileRefused is translated; anything else a step throws passes through unchanged.
template <class Step>
auto AsToolError(const Step& step) {
  try {
    return step();
  } catch (const qxtools::FileRefused& refused) {
    // Size is judged apart from the other reasons because it condemns the file itself, not the
    // attempt to read it.
    const bool tooLarge = refused.reason() == qxtools::FileRefused::Reason::kTooLarge;
    throw ToolError(tooLarge ? qxtools::ExitCode::kRefused : qxtools::ExitCode::kFileError, refused.what());
  }
}

}  // namespace

qxtools::FileToCopy OpenFileToCopy(const std::string& path) {
  // Nothing larger fits an image's 32-bit byte count.
  return AsToolError([&] { return qxtools::FileToCopy(path, std::numeric_limits<std::uint32_t>::max()); });
}

qxtools::SealedFileCopy CopyFile(qxtools::FileToCopy file) {
  return AsToolError([&] { return qxtools::SealedFileCopy(std::move(file)); });
}

}  // namespace qxfwtool
