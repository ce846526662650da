// Writes a file so that readers see either nothing or the whole content: the
// bytes go to a temporary file beside the target, which then takes its name.
#pragma once

#include <string>
#include <string_view>

namespace qxfwtool {

// Without `overwrite`, an existing path is refused even if it appears while
// writing. Raises ToolError(kFileError); the temporary file never stays behind.
void WriteFileAtomically(const std::string& path, std::string_view bytes, bool overwrite);

}  // namespace qxfwtool
