// Reading a detached signature file that anyone may have put beside a firmware
// file: no symbolic link is followed, a FIFO does not block, the size is bounded.
#pragma once

#include <optional>
#include <string>

namespace qxsignature {

// The file's text, or nullopt when nothing has that name. Raises
// qxtools::FileRefused naming the path when something else is there, the file
// is longer than a signature file can be, or it cannot be read.
std::optional<std::string> ReadSignatureFile(const std::string& path);

}  // namespace qxsignature
