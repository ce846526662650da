/*
 * Opens the controller driver library, looks up its functions by name and forwards calls through
 * the resulting pointers. The constructor passes one status record through loading, the controller
 * lookups and the watchdog lookups, testing it between stages, and finally checks that no pointer
 * is missing. Each forwarding method hands its arguments to CallBound, which answers with an error
 * status when the pointer is null. The pointers lead into the loaded library, so they are usable
 * only until the destructor unloads it.
 */
#include "includes/cCntDrvDynLib.h"

#include <dlfcn.h>

#include "includes/qxdynlib/dynload.h"
#include "qx/util/RaiseSiteLines.h"
#include "status/StatusNames.h"

namespace nQxControllerSysApiExpert_16_2 {
namespace nQxCntDrvWrapper {

namespace {

// Fn is deduced from the member being filled, so the untyped symbol address takes that member's
// type. Nothing checks the type against the library: a wrong signature compiles and fails only
// when called.
template <typename Fn>
void Bind(void* library, const char* name, Fn& entry, StatusRecord& status) {
  entry = reinterpret_cast<Fn>(qxdynlib_symbol(library, name, status));
}

}  // namespace

// An early return still completes the construction, so the destructor runs later and unloads the
// library if it was opened. The caller has to look at `status` to learn whether binding worked.
cCntDrvDynLib::cCntDrvDynLib(StatusRecord& status) {
  if (status.code < 0) return;
  // RTLD_NOW resolves the library's own undefined symbols here, so a missing dependency fails the
  // load instead of a later call. RTLD_GLOBAL offers its symbols to libraries loaded afterwards.
  library_ = qxdynlib_load(qxcntdrv::kLibraryName, RTLD_NOW | RTLD_GLOBAL, status);
  if (status.code < 0) return;
  bindControllerEntries(status);
  // Leaving here also skips the completeness checks, so a missing controller function is reported
  // by its failed lookup alone.
  if (status.code < 0) return;
  bindWatchdogEntries(status);

  // The precedence rule keeps an earlier error; these only speak while all looked well.
  if (!watchdogComplete()) {
    // Also reached after a failed watchdog lookup. If QXCNTDRV_petWatchdog is absent, the status
    // already holds that error, and the general failure set here does not replace it.
    SetError(status, qxcntdrv::kGeneralFailure, QX_HERE_AT(qxline::dynlib::kWatchdogIncomplete), nullptr);
  } else if (!controllerComplete()) {
    SetError(status, qxcntdrv::kGeneralFailure, QX_HERE_AT(qxline::dynlib::kControllerIncomplete), nullptr);
  }
}

// The handle is null when loading failed or was not tried. Unloading can unmap the driver's code,
// so handles must be closed and calls finished before this; cCntDrvWrapper_ex closes its
// controller first for that reason.
cCntDrvDynLib::~cCntDrvDynLib() {
  if (library_ != nullptr) {
    qxdynlib_unload(library_);
    library_ = nullptr;
  }
}

// A failed lookup makes every later one a no-op, so the first missing name is the one reported.
void cCntDrvDynLib::bindControllerEntries(StatusRecord& status) {
  // The order decides what gets reported: with closeController and performSelfTest both absent,
  // the status names closeController.
  Bind(library_, "QXCNTDRV_openController", openController_, status);
  Bind(library_, "QXCNTDRV_closeController", closeController_, status);
  Bind(library_, "QXCNTDRV_getAttributeUTF8", getAttributeUTF8_, status);
  Bind(library_, "QXCNTDRV_getAttributeU32", getAttributeU32_, status);
  Bind(library_, "QXCNTDRV_getAttributeI32", getAttributeI32_, status);
  Bind(library_, "QXCNTDRV_getAttributeDBL", getAttributeDBL_, status);
  Bind(library_, "QXCNTDRV_setAttributeUTF8", setAttributeUTF8_, status);
  Bind(library_, "QXCNTDRV_setAttributeU32", setAttributeU32_, status);
  Bind(library_, "QXCNTDRV_updateFirmware2", updateFirmware2_, status);
  Bind(library_, "QXCNTDRV_performSelfTest", performSelfTest_, status);
}

// Runs only once the controller lookups have succeeded, so an error found here belongs to a
// watchdog function.
void cCntDrvDynLib::bindWatchdogEntries(StatusRecord& status) {
  Bind(library_, "QXCNTDRV_openWatchdog", openWatchdog_, status);
  Bind(library_, "QXCNTDRV_closeWatchdog", closeWatchdog_, status);
  Bind(library_, "QXCNTDRV_petWatchdog", petWatchdog_, status);
  Bind(library_, "QXCNTDRV_startWatchdogTimer", startWatchdogTimer_, status);
  Bind(library_, "QXCNTDRV_stopWatchdogTimer", stopWatchdogTimer_, status);
  Bind(library_, "QXCNTDRV_waitForWatchdogNotification", waitForWatchdogNotification_, status);
  Bind(library_, "QXCNTDRV_cancelWaitForWatchdogNotification", cancelWaitForWatchdogNotification_, status);
}

// A new watchdog function needs a member, a Bind line, a term here and a forwarding method.
// Without the term, a null pointer could go unnoticed until the first call.
bool cCntDrvDynLib::watchdogComplete() const {
  return openWatchdog_ && closeWatchdog_ && petWatchdog_ && startWatchdogTimer_ && stopWatchdogTimer_ &&
         waitForWatchdogNotification_ && cancelWaitForWatchdogNotification_;
}

// Asked only when the watchdog set is complete, so gaps in both sets are reported as a watchdog
// one.
bool cCntDrvDynLib::controllerComplete() const {
  return openController_ && closeController_ && getAttributeUTF8_ && getAttributeU32_ && getAttributeI32_ &&
         getAttributeDBL_ && setAttributeUTF8_ && setAttributeU32_ && updateFirmware2_ && performSelfTest_;
}

namespace {

// A wrapper built while another exception unwinds cannot raise its binding failure;
// calls through it then fail with the binding's status instead of jumping to null.
template <class Fn, class... Args>
qxcntdrv::Status CallBound(Fn fn, Args... args) {
  // Arguments are copied, but pointers still lead to the caller's variables, so the driver writes
  // results straight into them. With a null entry nothing is written, and output variables keep
  // their old values.
  return fn != nullptr ? fn(args...) : qxstatus::kInvalidParameter;
}

}  // namespace

qxcntdrv::Status cCntDrvDynLib::openController(qxcntdrv::Handle* controller) {
  return CallBound(openController_, controller);
}

qxcntdrv::Status cCntDrvDynLib::closeController(qxcntdrv::Handle controller) {
  return CallBound(closeController_, controller);
}

// The "buffer too small" status and the reported size must pass through unchanged, because
// cCntDrvWrapper_ex::getAttributeUTF8 uses them to size its buffer.
qxcntdrv::Status cCntDrvDynLib::getAttributeUTF8(qxcntdrv::Handle controller, std::uint32_t attribute, char* buffer,
                                                 std::uint64_t* size) {
  return CallBound(getAttributeUTF8_, controller, attribute, buffer, size);
}

qxcntdrv::Status cCntDrvDynLib::getAttributeU32(qxcntdrv::Handle controller, std::uint32_t attribute,
                                                std::uint32_t* value) {
  return CallBound(getAttributeU32_, controller, attribute, value);
}

qxcntdrv::Status cCntDrvDynLib::getAttributeI32(qxcntdrv::Handle controller, std::uint32_t attribute,
                                                std::int32_t* value) {
  return CallBound(getAttributeI32_, controller, attribute, value);
}

qxcntdrv::Status cCntDrvDynLib::getAttributeDBL(qxcntdrv::Handle controller, std::uint32_t attribute, double* value) {
  return CallBound(getAttributeDBL_, controller, attribute, value);
}

qxcntdrv::Status cCntDrvDynLib::setAttributeUTF8(qxcntdrv::Handle controller, std::uint32_t attribute,
                                                 const char* value) {
  return CallBound(setAttributeUTF8_, controller, attribute, value);
}

qxcntdrv::Status cCntDrvDynLib::setAttributeU32(qxcntdrv::Handle controller, std::uint32_t attribute,
                                                std::uint32_t value) {
  return CallBound(setAttributeU32_, controller, attribute, value);
}

// The payload is not copied here, so it must stay valid until the call returns.
qxcntdrv::Status cCntDrvDynLib::updateFirmware2(qxcntdrv::Handle controller, const void* payload,
                                                std::uint64_t byteCount, std::uint32_t force) {
  return CallBound(updateFirmware2_, controller, payload, byteCount, force);
}

qxcntdrv::Status cCntDrvDynLib::performSelfTest(qxcntdrv::Handle controller, std::uint32_t mode) {
  return CallBound(performSelfTest_, controller, mode);
}

qxcntdrv::Status cCntDrvDynLib::openWatchdog(qxcntdrv::Handle* watchdog) { return CallBound(openWatchdog_, watchdog); }

qxcntdrv::Status cCntDrvDynLib::closeWatchdog(qxcntdrv::Handle watchdog) { return CallBound(closeWatchdog_, watchdog); }

qxcntdrv::Status cCntDrvDynLib::petWatchdog(qxcntdrv::Handle watchdog) { return CallBound(petWatchdog_, watchdog); }

qxcntdrv::Status cCntDrvDynLib::startWatchdogTimer(qxcntdrv::Handle watchdog) {
  return CallBound(startWatchdogTimer_, watchdog);
}

qxcntdrv::Status cCntDrvDynLib::stopWatchdogTimer(qxcntdrv::Handle watchdog) {
  return CallBound(stopWatchdogTimer_, watchdog);
}

// No lock is held around the call. A lock shared with cancelWaitForWatchdogNotification would keep
// a cancel from another thread from reaching the driver while a wait blocks.
qxcntdrv::Status cCntDrvDynLib::waitForWatchdogNotification(qxcntdrv::Handle watchdog, std::uint32_t* notification) {
  return CallBound(waitForWatchdogNotification_, watchdog, notification);
}

qxcntdrv::Status cCntDrvDynLib::cancelWaitForWatchdogNotification(qxcntdrv::Handle watchdog) {
  return CallBound(cancelWaitForWatchdogNotification_, watchdog);
}

}  // namespace nQxCntDrvWrapper
}  // namespace nQxControllerSysApiExpert_16_2
