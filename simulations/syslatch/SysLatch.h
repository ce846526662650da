// The software-action service: one system-wide action lock, held by at most one
// process at a time. The holder's identifier is kept in the file "action-lock" of
// the service's directory (default /run/syslatch; $SYSLATCH_DIR moves it, a switch
// for tests only), which only the lock's users may open.
#pragma once

#include <cstddef>
#include <cstdint>

#define SYSLATCH_API __attribute__((visibility("default")))

// The callers' string class, known here only by name: the service reads it through
// its own view of the layout (ForeignString.h), never through the class itself.
namespace qx::util {
template <class C, class O, class W>
class StringBase;
}  // namespace qx::util

// The real service's inputs may or may not be const; a variant built with
// SYSLATCH_MUTABLE_INPUTS exports the other form.
#ifdef SYSLATCH_MUTABLE_INPUTS
#define SYSLATCH_INPUT
#else
#define SYSLATCH_INPUT const
#endif

namespace syslatch {
using CallerString = qx::util::StringBase<char, wchar_t, wchar_t>;
using CallerWString = qx::util::StringBase<wchar_t, char, wchar_t>;
}  // namespace syslatch

// Grants the lock to `id` (printable ASCII, 1 to 255 characters) and returns 0.
// Negative when it is not granted: -EBUSY while any holder has it (also this
// process), -EINVAL for an unusable id or a string that is not laid out as
// expected, another -errno when the service's files cannot be used safely.
// `scope` is not used. `holder` receives the current holder's id on -EBUSY and
// is emptied otherwise.
SYSLATCH_API std::int32_t ObtainActionLock(SYSLATCH_INPUT syslatch::CallerString& id,
                                           SYSLATCH_INPUT syslatch::CallerString& scope,
                                           syslatch::CallerWString& holder);

// Gives the lock back when `id` is this process's grant (0); any other id does
// nothing (-ENOENT). The lock also ends when the holding process ends.
SYSLATCH_API std::int32_t RemoveActionLock(SYSLATCH_INPUT syslatch::CallerString& id);

// Read-only query for administrators' tools: copies the holder's id with its
// terminator into `buffer` and returns its length; 0 when nobody holds the lock;
// -ERANGE when `size` is too small; another -errno when the files cannot be read.
extern "C" SYSLATCH_API int SysLatchCurrentHolder(char* buffer, std::size_t size);
