// The controller as the one configuration item of this plug-in: its identity,
// the properties it publishes and the operations the host may run on it.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "includes/cCntDrvWrapper_ex.h"
#include "includes/hostkit/cache/Item.h"
#include "includes/hostkit/propbag/CompositePropertyBagAccessor2.h"
#include "includes/hostkit/propbag/ControllerPropertyBagAccessor.h"
#include "includes/hostkit/propbag/SystemAPIPropertyBagAccessor.h"
#include "qx/util/String.h"
#include "source/cControllerMutex.h"
#include "source/features/firmware/FirmwareUpdateState.h"
#include "source/features/firmware/cFwFileParser.h"
#include "source/features/firmware/iFirmwareUpdateOwner.h"

namespace nQxControllerSysApiExpert_16_2 {

class cFirmwareUpdateThread;

// Private owner of its update thread: only the thread sees that side.
class cControllerDevice : public hostkit::Item, private iFirmwareUpdateOwner {
 public:
  using tDriver = boost::shared_ptr<nQxCntDrvWrapper::cCntDrvWrapper_ex>;

  // Raises qxerr::Exception -52003 when a lock cannot be created, and an int
  // holding the HRESULT when the property bag cannot be.
  cControllerDevice(const tDriver& driver, const std::string& name);
  cControllerDevice(const cControllerDevice&) = delete;
  cControllerDevice& operator=(const cControllerDevice&) = delete;
  ~cControllerDevice() override;

  std::uint32_t GetAttributeState(std::uint32_t tag) override;
  void Invalidate() override;
  void UpdateProperties() override;
  bool UpdateAttributes(const std::vector<std::uint32_t>& tags) override;
  ItqSysPropertyBag4* GetPropertyBag() override;
  std::string GetName() override;
  void DiagnosticRequest1(std::uint32_t value) override;
  void SelfTest(std::uint32_t mode, std::string& result) override;
  void DiagnosticRequest3(std::string& text) override;
  std::string BeginFirmwareUpdate(bool flag, std::uint32_t kind, const std::string& fileType, std::uint32_t value,
                                  IUnknown* image) override;
  void UpdateFirmware(const std::string& token, bool flag, const std::string& path, IUnknown* image,
                      bool& skipped) override;
  void FirmwareRequest3(const std::string& text1, bool flag, const std::string& text2, bool& result) override;
  void FirmwareRequest4(const std::string& text) override;
  void GetFirmwareUpdateStatus(std::uint32_t& state, std::uint32_t& progress, std::string& text) override;

 private:
  using tAccessor = hostkit::CompositePropertyBagAccessor2<hostkit::SystemAPIPropertyBagAccessor,
                                                           hostkit::ControllerPropertyBagAccessor>;

  static ComPtr<ItqSysPropertyBag4> CreateBag();

  // Property publication (cControllerDeviceProperties.cpp); all run under the property lock.
  void PublishSensors();
  void PublishControllerState();
  void PublishStaticProperties();
  void PublishFirmwareFileGroup();
  // Texts A and B and number C (attributes 0x10006400, 0x10006500, 0x20006600): all three or none.
  void PublishOptionalTrio();
  void PublishRecords();

  std::string ReadText(std::uint32_t attribute);
  std::uint32_t ReadU32(std::uint32_t attribute);
  // A failed driver read becomes a software fault (-52003).
  std::uint32_t ReadU32OrSoftwareFault(std::uint32_t attribute);

  // What the update thread may call (cControllerDeviceFirmware.cpp).
  void SetFirmwareUpdateState(std::int32_t state, const std::string& text, std::int32_t progress) override;
  void ClearUpdateToken() override;
  void ReleaseActionLock() noexcept override;

  // Firmware update steps (cControllerDeviceFirmware.cpp).
  // Stores a new token; raises FailException when one is still held.
  void CreateUpdateToken();
  // The id the service granted; raises FirmwareWrongStateException when it refuses.
  qx::util::String ObtainActionLock();
  // Makes a begin's grant the item's (the id is moved out of `obtained`).
  void AdoptActionLock(qx::util::String& obtained);
  // A failed begin's own grant, never the item's.
  void GiveBackActionLock(const qx::util::String& obtained) noexcept;
  bool HoldsActionLock();
  void CheckFirmwareFile(const std::string& fileType, IUnknown* image);
  void CheckUpdateRequest(const std::string& token);
  bool AcceptImage(IUnknown* image, bool force);
  void StartUpdateThread(IUnknown* image, bool force);
  void JoinUpdateThread();

  tDriver driver_;
  bool published_ = false;
  cControllerMutex propertyLock_;
  cControllerMutex firmwareLock_;
  qx::util::String actionLockId_;
  cControllerMutex actionLockGuard_;
  tAccessor accessor_;
  std::string name_;
  std::int32_t updateState_ = updatestate::kIdle;
  std::string statusText_;
  std::int32_t progress_ = updatestate::kNoProgress;
  std::string token_;
  // Null until an update is started; kept after its thread ended until the
  // next update or the item's destruction joins it.
  std::unique_ptr<cFirmwareUpdateThread> updateThread_;
  cFwFileParser imageHeader_;
};

}  // namespace nQxControllerSysApiExpert_16_2
