// The 17 driver functions with C linkage. No exception may cross them.
#include <cstdint>
#include <exception>
#include <type_traits>

#include "includes/qxcntdrv/CntDrvApi.h"
#include "simulations/qxcntdrv/Simulator.h"

// The plug-in binds these functions by signature, and C linkage keeps their names free of C++
// mangling; default visibility keeps them exported when other symbols are hidden.
#define QXSIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Runs one driver call and turns any exception into a status, since a caller on the other side of
// a C interface cannot be expected to unwind it. The body runs before Guarded returns, so the
// lambdas below may capture their parameters by reference.
template <typename Body>
std::int32_t Guarded(Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return qxcntdrv::kGeneralFailure;
  }
}

// One Simulator serves all exports, so handles and attributes set through one function are seen by
// the others.
qxsim::Simulator& Sim() { return qxsim::Simulator::Instance(); }

}  // namespace

// The handle leaves through the pointer because the return value carries the status. Here and in
// the exports below, pointers are passed on as given; this layer neither checks nor reads them.
QXSIM_EXPORT std::int32_t QXCNTDRV_openController(std::uint64_t* controller) {
  return Guarded([&] { return Sim().OpenController(controller); });
}

QXSIM_EXPORT std::int32_t QXCNTDRV_closeController(std::uint64_t controller) {
  return Guarded([&] { return Sim().CloseController(controller); });
}

QXSIM_EXPORT std::int32_t QXCNTDRV_getAttributeUTF8(std::uint64_t controller, std::uint32_t attribute, char* buffer,
                                                    std::uint64_t* size) {
  return Guarded([&] { return Sim().GetAttributeUTF8(controller, attribute, buffer, size); });
}

#ifndef QXSIM_WITHOUT_GET_U32
// Defining QXSIM_WITHOUT_GET_U32 leaves this symbol out of the library, so a lookup by name does
// not find it.
QXSIM_EXPORT std::int32_t QXCNTDRV_getAttributeU32(std::uint64_t controller, std::uint32_t attribute,
                                                   std::uint32_t* value) {
  return Guarded([&] { return Sim().GetAttributeU32(controller, attribute, value); });
}
// Stands inside the #ifndef because the function's name does not exist when the macro is defined.
static_assert(std::is_same_v<decltype(&QXCNTDRV_getAttributeU32), qxcntdrv::GetAttributeU32Fn>);
#endif

// C linkage allows no overloading, so each value type needs an export with a name of its own.
QXSIM_EXPORT std::int32_t QXCNTDRV_getAttributeI32(std::uint64_t controller, std::uint32_t attribute,
                                                   std::int32_t* value) {
  return Guarded([&] { return Sim().GetAttributeI32(controller, attribute, value); });
}

QXSIM_EXPORT std::int32_t QXCNTDRV_getAttributeDBL(std::uint64_t controller, std::uint32_t attribute, double* value) {
  return Guarded([&] { return Sim().GetAttributeDBL(controller, attribute, value); });
}

QXSIM_EXPORT std::int32_t QXCNTDRV_setAttributeUTF8(std::uint64_t controller, std::uint32_t attribute,
                                                    const char* value) {
  return Guarded([&] { return Sim().SetAttributeUTF8(controller, attribute, value); });
}

QXSIM_EXPORT std::int32_t QXCNTDRV_setAttributeU32(std::uint64_t controller, std::uint32_t attribute,
                                                   std::uint32_t value) {
  return Guarded([&] { return Sim().SetAttributeU32(controller, attribute, value); });
}

// The payload is raw bytes, so its length travels beside it. The force number is passed on
// unchanged, not reduced to true or false.
QXSIM_EXPORT std::int32_t QXCNTDRV_updateFirmware2(std::uint64_t controller, const void* payload,
                                                   std::uint64_t byteCount, std::uint32_t force) {
  return Guarded([&] { return Sim().UpdateFirmware2(controller, payload, byteCount, force); });
}

QXSIM_EXPORT std::int32_t QXCNTDRV_performSelfTest(std::uint64_t controller, std::uint32_t mode) {
  return Guarded([&] { return Sim().PerformSelfTest(controller, mode); });
}

QXSIM_EXPORT std::int32_t QXCNTDRV_openWatchdog(std::uint64_t* watchdog) {
  return Guarded([&] { return Sim().OpenWatchdog(watchdog); });
}

QXSIM_EXPORT std::int32_t QXCNTDRV_closeWatchdog(std::uint64_t watchdog) {
  // Of the five exports that share WatchdogCall, this is the one that passes true.
  return Guarded([&] { return Sim().WatchdogCall("QXCNTDRV_closeWatchdog", watchdog, true); });
}

QXSIM_EXPORT std::int32_t QXCNTDRV_petWatchdog(std::uint64_t watchdog) {
  // The name is the only argument that tells pet, start, stop and cancel apart. It is a plain
  // string, so a wrong one would still compile; it must match the export it stands in.
  return Guarded([&] { return Sim().WatchdogCall("QXCNTDRV_petWatchdog", watchdog, false); });
}

QXSIM_EXPORT std::int32_t QXCNTDRV_startWatchdogTimer(std::uint64_t watchdog) {
  return Guarded([&] { return Sim().WatchdogCall("QXCNTDRV_startWatchdogTimer", watchdog, false); });
}

QXSIM_EXPORT std::int32_t QXCNTDRV_stopWatchdogTimer(std::uint64_t watchdog) {
  return Guarded([&] { return Sim().WatchdogCall("QXCNTDRV_stopWatchdogTimer", watchdog, false); });
}

// Has a Simulator method of its own because WatchdogCall has no room for the notification pointer.
QXSIM_EXPORT std::int32_t QXCNTDRV_waitForWatchdogNotification(std::uint64_t watchdog, std::uint32_t* notification) {
  return Guarded([&] { return Sim().WaitForWatchdogNotification(watchdog, notification); });
}

#ifndef QXSIM_WITHOUT_CANCEL_WAIT
// Left out when QXSIM_WITHOUT_CANCEL_WAIT is defined, together with its signature check; the other
// watchdog exports do not depend on it.
QXSIM_EXPORT std::int32_t QXCNTDRV_cancelWaitForWatchdogNotification(std::uint64_t watchdog) {
  return Guarded([&] { return Sim().WatchdogCall("QXCNTDRV_cancelWaitForWatchdogNotification", watchdog, false); });
}
static_assert(std::is_same_v<decltype(&QXCNTDRV_cancelWaitForWatchdogNotification),
                             qxcntdrv::CancelWaitForWatchdogNotificationFn>);
#endif

// The exports must keep the signatures the plug-in binds.
static_assert(std::is_same_v<decltype(&QXCNTDRV_openController), qxcntdrv::OpenControllerFn>);
// A C name carries no parameter types, so an export with a changed parameter would still link and
// be found by name, then be called with the wrong arguments. Comparing the exact pointer types
// turns that into a build error.
static_assert(std::is_same_v<decltype(&QXCNTDRV_closeController), qxcntdrv::CloseControllerFn>);
static_assert(std::is_same_v<decltype(&QXCNTDRV_getAttributeUTF8), qxcntdrv::GetAttributeUTF8Fn>);
static_assert(std::is_same_v<decltype(&QXCNTDRV_getAttributeI32), qxcntdrv::GetAttributeI32Fn>);
static_assert(std::is_same_v<decltype(&QXCNTDRV_getAttributeDBL), qxcntdrv::GetAttributeDBLFn>);
static_assert(std::is_same_v<decltype(&QXCNTDRV_setAttributeUTF8), qxcntdrv::SetAttributeUTF8Fn>);
static_assert(std::is_same_v<decltype(&QXCNTDRV_setAttributeU32), qxcntdrv::SetAttributeU32Fn>);
static_assert(std::is_same_v<decltype(&QXCNTDRV_updateFirmware2), qxcntdrv::UpdateFirmware2Fn>);
static_assert(std::is_same_v<decltype(&QXCNTDRV_performSelfTest), qxcntdrv::PerformSelfTestFn>);
static_assert(std::is_same_v<decltype(&QXCNTDRV_openWatchdog), qxcntdrv::OpenWatchdogFn>);
// Since C++17 noexcept is part of a function's type, so adding it to an export alone would fail
// these checks. That promise sits on Guarded instead.
static_assert(std::is_same_v<decltype(&QXCNTDRV_closeWatchdog), qxcntdrv::CloseWatchdogFn>);
static_assert(std::is_same_v<decltype(&QXCNTDRV_petWatchdog), qxcntdrv::PetWatchdogFn>);
static_assert(std::is_same_v<decltype(&QXCNTDRV_startWatchdogTimer), qxcntdrv::StartWatchdogTimerFn>);
static_assert(std::is_same_v<decltype(&QXCNTDRV_stopWatchdogTimer), qxcntdrv::StopWatchdogTimerFn>);
// The two optional exports are checked beside their definitions, which brings the total to 17.
static_assert(std::is_same_v<decltype(&QXCNTDRV_waitForWatchdogNotification), qxcntdrv::WaitForWatchdogNotificationFn>);
