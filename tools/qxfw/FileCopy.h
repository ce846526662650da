// The bytes of a file qxfw reads, as a sealed copy: a file rewritten or
// truncated while qxfw works on it can change neither the verdict nor the
// bytes packed, and cannot crash the tool.
#pragma once

#include <string>

#include "tools/common/SealedFileCopy.h"

namespace qxfwtool {

// Raises ToolError: kFileError when the file cannot be read, is not a regular
// file or changed while it was copied; kRefused when it is larger than any
// image can be (4 GiB - 1 bytes).
qxtools::SealedFileCopy CopyFile(const std::string& path);

}  // namespace qxfwtool
