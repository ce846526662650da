// Opening a record in a state folder that other users may reach: never blocks
// (a FIFO in its place is refused at once), never follows a link, takes only a
// regular file, gives a new file exactly its mode whatever the umask, and never
// waits on a lock that someone else can hold.
#pragma once

#include <string>

#include "tools/common/UniqueFd.h"

namespace qxhost {

struct RecordOpen {
  qxtools::UniqueFd fd;
  int error = 0;        // errno; 0 when open
  std::string problem;  // names the path and the cause; "" when open
};

// `access`: O_RDONLY, O_WRONLY or O_RDWR, with O_APPEND if wanted. With
// `createMode` >= 0 a missing file is made with that mode, and one of this
// user's with another mode is given it.
RecordOpen OpenRecord(const std::string& path, int access, int createMode = -1);

// flock(2) `operation` (LOCK_SH, LOCK_EX) without waiting, tried again a few
// times over about a second; false when another process kept it.
bool LockBriefly(int fd, int operation);

// Whether `fd` is still the file `path` names (same device and inode).
bool StillNamedBy(int fd, const std::string& path);

}  // namespace qxhost
