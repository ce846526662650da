#include "source/cControllerDevice.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include "includes/hostkit/HResultExceptions.h"
#include "includes/qxcntdrv/CntDrvApi.h"
#include "propertybag/CtqDynamicPropertyBag.h"
#include "source/features/firmware/cFirmwareUpdateThread.h"
#include "status/QxErrException.h"
#include "status/StatusNames.h"

namespace nQxControllerSysApiExpert_16_2 {
namespace {

// Tags answered as published and current; compared whole, so list elements
// other than element 0 are not among them.
constexpr std::uint32_t kCurrentTags[] = {
    0x01001000, 0x01002000, 0x01003000, 0x01004000, 0x01005000, 0x01006000, 0x01007000, 0x01008000,
    0x0101C000, 0x0101D000, 0x01022000, 0x0102A000, 0x0102E000, 0x0102F000, 0x01038000, 0x01039000,
    0x0103A000, 0x0103C000, 0x0103D000, 0x0104A000, 0x0104B000, 0x0104C000, 0x01064000, 0x01065000,
    0x01075000, 0x01086000, 0x01089000, 0x1C000000, 0x1C001000, 0x1C002000, 0x1C00A000, 0x1C00B000,
    0x1C00C000, 0x1C00D000, 0x1C00E000, 0x1C00F000, 0x1C014000, 0x1C015000, 0x1C016000, 0x1C017000,
};
static_assert(std::size(kCurrentTags) == 40, "forty published tags");

}  // namespace

cControllerDevice::cControllerDevice(const tDriver& driver, const std::string& name)
    : driver_(driver), accessor_(CreateBag()), name_(name) {}

// A running update still uses the driver connection and this item, so it is
// waited for before anything goes.
cControllerDevice::~cControllerDevice() {
  JoinUpdateThread();
  ReleaseActionLock();
}

ComPtr<ItqSysPropertyBag4> cControllerDevice::CreateBag() {
  CtqDynamicPropertyBagObject* raw = nullptr;
  const HRESULT hr = CtqDynamicPropertyBagObject::CreateInstance(&raw);
  if (FAILED(hr)) throw hr;
  raw->AddRef();
  return ComPtr<ItqSysPropertyBag4>::Adopt(raw);
}

std::uint32_t cControllerDevice::GetAttributeState(std::uint32_t tag) {
  return std::find(std::begin(kCurrentTags), std::end(kCurrentTags), tag) != std::end(kCurrentTags) ? 1 : 0;
}

void cControllerDevice::Invalidate() {}

void cControllerDevice::UpdateProperties() {
  const std::lock_guard<cControllerMutex> hold(propertyLock_);
  PublishSensors();
  PublishControllerState();
  if (published_) return;
  PublishStaticProperties();
  published_ = true;
}

bool cControllerDevice::UpdateAttributes(const std::vector<std::uint32_t>&) { return false; }

// No item lock: the clone shares the bag's values until either writes, taken under the bag's own lock.
ItqSysPropertyBag4* cControllerDevice::GetPropertyBag() { return accessor_.Clone().detach(); }

std::string cControllerDevice::GetName() { return name_; }

void cControllerDevice::DiagnosticRequest1(std::uint32_t) {
  QX_THROW_STATUS(qxcntdrv::kNotSupported, qxstatus::kDriverStatus4Name);
}

void cControllerDevice::SelfTest(std::uint32_t mode, std::string&) { driver_->performSelfTest(mode); }

void cControllerDevice::DiagnosticRequest3(std::string&) {
  QX_THROW_STATUS(qxcntdrv::kNotSupported, qxstatus::kDriverStatus4Name);
}

void cControllerDevice::FirmwareRequest3(const std::string&, bool, const std::string&, bool&) {
  QX_THROW(hostkit::NotImplException);
}

void cControllerDevice::FirmwareRequest4(const std::string&) { QX_THROW(hostkit::NotImplException); }

}  // namespace nQxControllerSysApiExpert_16_2
