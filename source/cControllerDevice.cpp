#include "source/cControllerDevice.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include "includes/hostkit/HResultExceptions.h"
#include "includes/hostkit/propbag/PublishedProperties.h"
#include "includes/qxcntdrv/CntDrvApi.h"
#include "propertybag/CtqDynamicPropertyBag.h"
#include "source/features/firmware/cFirmwareUpdateThread.h"
#include "status/QxErrException.h"
#include "status/StatusNames.h"

namespace nQxControllerSysApiExpert_16_2 {
namespace {

// Tags answered as published and current; compared whole, so list elements
// other than element 0 are not among them.
constexpr auto kCurrentTags = hostkit::CurrentTags();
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
