// Safe access to the service's directory and its lock file: no symbolic links,
// no inherited descriptors, fixed modes, only a plain file with one name.
#pragma once

#include <cstddef>
#include <string>

#include "simulations/syslatch/UniqueFd.h"

namespace syslatch {

inline constexpr const char* kDirectoryVariable = "SYSLATCH_DIR";
// "1": a holder is granted further locks (see README.md).
inline constexpr const char* kGrantSecondVariable = "SYSLATCH_GRANT_SECOND";
inline constexpr const char* kDefaultDirectory = "/run/syslatch";
inline constexpr const char* kLockFileName = "action-lock";
inline constexpr std::size_t kMaxIdLength = 255;

// $SYSLATCH_DIR when set and not empty, else /run/syslatch.
std::string LatchDirectory();

// Each returns the descriptor, or -errno in `error` with an invalid one:
// -EPERM for a folder or file that someone other than the lock's users could
// write or replace. The writer creates what is missing (directory 0755, file 0660).
UniqueFd OpenLockFileForWriting(int& error);
// The reader creates nothing; a missing directory or file gives -ENOENT.
UniqueFd OpenLockFileForReading(int& error);

// Whether the lock file's name still leads to `fd` (same device and inode).
bool StillNamed(int fd);

// The id recorded in the file (up to the first newline, at most kMaxIdLength characters).
std::string ReadRecordedId(int fd);

// Printable ASCII without spaces, 1 to kMaxIdLength characters.
bool IsUsableId(const std::string& id);

}  // namespace syslatch
