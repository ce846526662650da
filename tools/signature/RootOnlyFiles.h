// Opening a folder or file whose contents decide what is trusted: it must be
// root's and writable by nobody else, opened without following a symbolic link
// or waiting on a FIFO, and checked on the opened descriptor, not the name.
#pragma once

#include <cstddef>
#include <string>

#include "tools/common/UniqueFd.h"

namespace qxsignature {

// The folder name inside parent (AT_FDCWD for an absolute name); an empty
// holder when it does not exist. `shown` is the path messages name.
// Raises TrustedKeysRefused.
qxtools::UniqueFd OpenRootOnlyFolder(int parent, const char* name, const std::string& shown);

// The whole regular file name inside folder, at most maxSize bytes.
// Raises TrustedKeysRefused.
std::string ReadRootOnlyFile(int folder, const char* name, const std::string& shown, std::size_t maxSize);

}  // namespace qxsignature
