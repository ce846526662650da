/*
 * Implements the driver's C entry points with text replies taken from a byte script.
 * qxreply_setScript loads the script and resets the state; each size query then consumes one reply
 * from it and leaves a pending record for the fill that follows. The remaining entry points give
 * fixed answers and leave the script alone.
 */
#include "fuzz/replydriver/ReplyDriver.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "includes/qxcntdrv/CntDrvApi.h"

namespace {

using qxcntdrv::Handle;
using qxcntdrv::Status;

constexpr Handle kController = 1;

// One fuzz input at a time: the fuzzer is single-threaded.
std::vector<std::uint8_t> gScript;
std::size_t gCursor = 0;
// Carries one reply from the size query to the fill. The text stays in gScript and is held by
// position.
struct PendingReply {
  bool active = false;
  bool withoutNul = false;
  bool otherSize = false;
  bool failSecond = false;
  std::uint64_t size = 0;
  std::size_t text = 0;  // script position of the text bytes
  std::size_t length = 0;
} gPending;

// Past the end it yields 0, so a header cut short still decodes.
std::uint8_t Take() { return gCursor < gScript.size() ? gScript[gCursor++] : 0; }

Status SizeQuery(std::uint64_t* size) {
  if (gCursor >= gScript.size()) return qxcntdrv::kNotSupported;
  // A reply is a mode byte, a two-byte little-endian size, a flag byte, then the text. Modes 0 to
  // 3 and 7 ask for a second call; 4 to 6 end the exchange here.
  const std::uint8_t mode = Take() & 7U;
  std::uint64_t reported = Take();
  reported |= static_cast<std::uint64_t>(Take()) << 8;
  const std::uint8_t second = Take();
  gPending = PendingReply{};
  gPending.size = reported;
  gPending.text = gCursor;
  // The reported size may exceed the text left: bytes 00 05 00 00 61 62 report 5 but hold 2.
  gPending.length = std::min<std::size_t>(reported, gScript.size() - gCursor);
  gCursor += gPending.length;
  *size = reported;
  // These three modes return with active still false, so a fill after them fails, though their
  // text is already consumed.
  switch (mode) {
    case 4:
      return 0;
    case 5:
      return 1;
    case 6:
      return qxcntdrv::kNotSupported;
    default:
      break;
  }
  gPending.active = true;
  gPending.withoutNul = (second & 1U) != 0;
  gPending.otherSize = (second & 2U) != 0;
  gPending.failSecond = mode == 7;
  return qxcntdrv::kBufferTooSmall;
}

// A driver never writes more than the caller said its buffer holds.
Status Fill(char* buffer, std::uint64_t* size) {
  if (!gPending.active) return qxcntdrv::kGeneralFailure;
  // Cleared before the failure check, so each size query allows one fill at most.
  gPending.active = false;
  if (gPending.failSecond) return qxcntdrv::kGeneralFailure;
  const std::uint64_t capacity = *size;
  std::uint64_t n = std::min<std::uint64_t>(gPending.length, capacity);
  // Gives up the last text byte to make room for the terminator: 5 bytes into a capacity of 5 copy
  // 4, then the NUL. With withoutNul set, all 5 are copied and nothing ends them.
  if (!gPending.withoutNul && n == capacity && n > 0) --n;
  if (n > 0) std::memcpy(buffer, gScript.data() + gPending.text, n);
  if (!gPending.withoutNul && n < capacity) buffer[n] = '\0';
  // Reports a size unrelated to what was written, such as 17 after a reported 5; otherwise the
  // caller's capacity stays in place.
  if (gPending.otherSize) *size = gPending.size * 2 + 7;
  return 0;
}

}  // namespace

extern "C" {

void qxreply_setScript(const std::uint8_t* data, std::size_t size) {
  gScript.assign(data, data + size);
  gCursor = 0;
  // A pending reply holds a position in the old script, so it must not outlive it.
  gPending = PendingReply{};
}

QXREPLY_API Status QXCNTDRV_openController(Handle* controller) {
  *controller = kController;
  return 0;
}
QXREPLY_API Status QXCNTDRV_closeController(Handle) { return 0; }
QXREPLY_API Status QXCNTDRV_getAttributeUTF8(Handle, std::uint32_t, char* buffer, std::uint64_t* size) {
  if (size == nullptr) return qxcntdrv::kGeneralFailure;
  // A null buffer marks the size query, the first of the two steps.
  return buffer == nullptr ? SizeQuery(size) : Fill(buffer, size);
}
QXREPLY_API Status QXCNTDRV_getAttributeU32(Handle, std::uint32_t, std::uint32_t*) { return qxcntdrv::kNotSupported; }
QXREPLY_API Status QXCNTDRV_getAttributeI32(Handle, std::uint32_t, std::int32_t*) { return qxcntdrv::kNotSupported; }
QXREPLY_API Status QXCNTDRV_getAttributeDBL(Handle, std::uint32_t, double*) { return qxcntdrv::kNotSupported; }
QXREPLY_API Status QXCNTDRV_setAttributeUTF8(Handle, std::uint32_t, const char*) { return qxcntdrv::kNotSupported; }
QXREPLY_API Status QXCNTDRV_setAttributeU32(Handle, std::uint32_t, std::uint32_t) { return qxcntdrv::kNotSupported; }
QXREPLY_API Status QXCNTDRV_updateFirmware2(Handle, const void*, std::uint64_t, std::uint32_t) {
  return qxcntdrv::kNotSupported;
}
QXREPLY_API Status QXCNTDRV_performSelfTest(Handle, std::uint32_t) { return 0; }
QXREPLY_API Status QXCNTDRV_openWatchdog(Handle* watchdog) {
  *watchdog = 1;
  return 0;
}
QXREPLY_API Status QXCNTDRV_closeWatchdog(Handle) { return 0; }
QXREPLY_API Status QXCNTDRV_petWatchdog(Handle) { return 0; }
QXREPLY_API Status QXCNTDRV_startWatchdogTimer(Handle) { return 0; }
QXREPLY_API Status QXCNTDRV_stopWatchdogTimer(Handle) { return 0; }
// Returns at once with notification 0 instead of blocking.
QXREPLY_API Status QXCNTDRV_waitForWatchdogNotification(Handle, std::uint32_t* notification) {
  if (notification != nullptr) *notification = 0;
  return 0;
}
QXREPLY_API Status QXCNTDRV_cancelWaitForWatchdogNotification(Handle) { return 0; }

}  // extern "C"
