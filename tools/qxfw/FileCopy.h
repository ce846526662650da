// The bytes of a file qxfw reads, as a sealed copy: a file rewritten or
// truncated while qxfw works on it can change neither the verdict nor the
// bytes packed, and cannot crash the tool. The file is opened and its start
// read first, so a file refused on that costs no copy.
#pragma once

#include <string>

#include "tools/common/SealedFileCopy.h"

namespace qxfwtool {

// Each raises ToolError: kFileError when the file cannot be read, is not a
// regular file or changed while it was copied; kRefused when it is larger than
// any image can be (4 GiB - 1 bytes).
qxtools::FileToCopy OpenFileToCopy(const std::string& path);
qxtools::SealedFileCopy CopyFile(qxtools::FileToCopy file);

}  // namespace qxfwtool
