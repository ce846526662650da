// The software-action service: one system-wide action lock, held by at most one
// process at a time. The holder's identifier is kept in the file "action-lock" of
// the service's directory ($SYSLATCH_DIR, default /run/syslatch), readable by anyone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qx/util/String.h"

#define SYSLATCH_API __attribute__((visibility("default")))

// Grants the lock to `id` (printable ASCII, 1 to 255 characters) and returns 0.
// Negative when it is not granted: -EBUSY while any holder has it (also this
// process), -EINVAL for an unusable id, another -errno when the service's files
// cannot be used safely. `scope` is not used. `holder` receives the current
// holder's id on -EBUSY and is emptied otherwise.
SYSLATCH_API std::int32_t ObtainActionLock(const qx::util::String& id, const qx::util::String& scope,
                                           qx::util::WString& holder);

// Gives the lock back when `id` is this process's grant (0); any other id does
// nothing (-ENOENT). The lock also ends when the holding process ends.
SYSLATCH_API std::int32_t RemoveActionLock(const qx::util::String& id);

// Read-only query for administrators' tools: copies the holder's id with its
// terminator into `buffer` and returns its length; 0 when nobody holds the lock;
// -ERANGE when `size` is too small; another -errno when the files cannot be read.
extern "C" SYSLATCH_API int SysLatchCurrentHolder(char* buffer, std::size_t size);
