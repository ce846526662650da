// The controller driver library bound at run time: its 17 functions, each
// offered as a forwarding call. Failures go into the caller's status record.
#pragma once

#include <cstdint>

#include "includes/qxcntdrv/CntDrvApi.h"
#include "status/StatusRecord.h"

namespace nQxControllerSysApiExpert_16_2 {
namespace nQxCntDrvWrapper {

// Owns one library handle and the function pointers taken from it. Both are set during
// construction and stay unchanged until destruction, so the forwarding calls read them without a
// lock. Errors in loading or binding go to the status record given to the constructor, while each
// later call returns its own status.
class cCntDrvDynLib {
 public:
  // Loads and binds only while the status holds no error; on failure the
  // status carries the loader's detail and the object may still own the handle.
  explicit cCntDrvDynLib(StatusRecord& status);
  // A copy would hold the same handle, and both destructors would unload it, which could leave the
  // surviving object with dangling pointers. Declaring these also suppresses the implicit moves,
  // so an object stays where it was built.
  cCntDrvDynLib(const cCntDrvDynLib&) = delete;
  cCntDrvDynLib& operator=(const cCntDrvDynLib&) = delete;
  // Virtual like the calls below, so a derived class can replace single driver functions and still
  // be deleted through this type.
  virtual ~cCntDrvDynLib();

  // This and the calls below return the driver's status as it is; turning negative values into
  // exceptions is left to cCntDrvWrapper_ex.
  virtual qxcntdrv::Status openController(qxcntdrv::Handle* controller);
  virtual qxcntdrv::Status closeController(qxcntdrv::Handle controller);
  // `size` works both ways: a call with a null buffer asks for the size needed, and the next call
  // passes the size of the buffer supplied.
  virtual qxcntdrv::Status getAttributeUTF8(qxcntdrv::Handle controller, std::uint32_t attribute, char* buffer,
                                            std::uint64_t* size);
  virtual qxcntdrv::Status getAttributeU32(qxcntdrv::Handle controller, std::uint32_t attribute, std::uint32_t* value);
  virtual qxcntdrv::Status getAttributeI32(qxcntdrv::Handle controller, std::uint32_t attribute, std::int32_t* value);
  virtual qxcntdrv::Status getAttributeDBL(qxcntdrv::Handle controller, std::uint32_t attribute, double* value);
  virtual qxcntdrv::Status setAttributeUTF8(qxcntdrv::Handle controller, std::uint32_t attribute, const char* value);
  virtual qxcntdrv::Status setAttributeU32(qxcntdrv::Handle controller, std::uint32_t attribute, std::uint32_t value);
  virtual qxcntdrv::Status updateFirmware2(qxcntdrv::Handle controller, const void* payload, std::uint64_t byteCount,
                                           std::uint32_t force);
  virtual qxcntdrv::Status performSelfTest(qxcntdrv::Handle controller, std::uint32_t mode);
  virtual qxcntdrv::Status openWatchdog(qxcntdrv::Handle* watchdog);
  virtual qxcntdrv::Status closeWatchdog(qxcntdrv::Handle watchdog);
  virtual qxcntdrv::Status petWatchdog(qxcntdrv::Handle watchdog);
  virtual qxcntdrv::Status startWatchdogTimer(qxcntdrv::Handle watchdog);
  virtual qxcntdrv::Status stopWatchdogTimer(qxcntdrv::Handle watchdog);
  virtual qxcntdrv::Status waitForWatchdogNotification(qxcntdrv::Handle watchdog, std::uint32_t* notification);
  virtual qxcntdrv::Status cancelWaitForWatchdogNotification(qxcntdrv::Handle watchdog);

  // True means only that the library opened. If it opens but lacks one function, this is still
  // true while the status holds an error.
  bool isLoaded() const { return library_ != nullptr; }

 private:
  // Needs library_ to be set, and runs before bindWatchdogEntries.
  void bindControllerEntries(StatusRecord& status);
  void bindWatchdogEntries(StatusRecord& status);
  bool watchdogComplete() const;
  bool controllerComplete() const;

  // Stays null if the load fails or is skipped, which tells the destructor there is nothing to
  // unload.
  void* library_ = nullptr;

  // The null defaults here and below matter: the constructor can return before binding anything,
  // and both the completeness checks and the forwarding calls recognise an unbound function by its
  // null pointer.
  qxcntdrv::OpenWatchdogFn openWatchdog_ = nullptr;
  qxcntdrv::CloseWatchdogFn closeWatchdog_ = nullptr;
  qxcntdrv::PetWatchdogFn petWatchdog_ = nullptr;
  qxcntdrv::StartWatchdogTimerFn startWatchdogTimer_ = nullptr;
  qxcntdrv::StopWatchdogTimerFn stopWatchdogTimer_ = nullptr;
  qxcntdrv::WaitForWatchdogNotificationFn waitForWatchdogNotification_ = nullptr;
  qxcntdrv::CancelWaitForWatchdogNotificationFn cancelWaitForWatchdogNotification_ = nullptr;

  qxcntdrv::OpenControllerFn openController_ = nullptr;
  qxcntdrv::CloseControllerFn closeController_ = nullptr;
  qxcntdrv::GetAttributeUTF8Fn getAttributeUTF8_ = nullptr;
  qxcntdrv::GetAttributeU32Fn getAttributeU32_ = nullptr;
  qxcntdrv::GetAttributeI32Fn getAttributeI32_ = nullptr;
  qxcntdrv::GetAttributeDBLFn getAttributeDBL_ = nullptr;
  qxcntdrv::SetAttributeUTF8Fn setAttributeUTF8_ = nullptr;
  qxcntdrv::SetAttributeU32Fn setAttributeU32_ = nullptr;
  qxcntdrv::UpdateFirmware2Fn updateFirmware2_ = nullptr;
  qxcntdrv::PerformSelfTestFn performSelfTest_ = nullptr;
};

}  // namespace nQxCntDrvWrapper
}  // namespace nQxControllerSysApiExpert_16_2
