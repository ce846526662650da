#include "source/cQxControllerSysApiExpert.h"

#include "hostapi/HostTypes.h"
#include "includes/hostkit/HResultExceptions.h"
#include "includes/hostkit/TranslateStatus.h"
#include "status/QxErrException.h"

namespace nQxControllerSysApiExpert_16_2 {

namespace {
constexpr GUID kExpertId = hostapi::ParseGuid("57E08BAA-E6F6-4546-A2F3-5193FEF2E1E9");
}  // namespace

cQxControllerSysApiExpert::cQxControllerSysApiExpert(hostkit::NotificationHandler* hostHandler)
    : hostHandler_(hostHandler) {}

// The host handler belongs to the adapter.
cQxControllerSysApiExpert::~cQxControllerSysApiExpert() = default;

void cQxControllerSysApiExpert::GetExpertId(GUID* id) { *id = kExpertId; }
std::string cQxControllerSysApiExpert::GetExpertName() { return "QX-CONTROLLER"; }
std::string cQxControllerSysApiExpert::GetExpertVersion() { return "21.8"; }

// No item can exist yet: discovery is not wired in.
void cQxControllerSysApiExpert::GetItemNames(std::vector<std::string>& /*names*/) {}
void cQxControllerSysApiExpert::GetAllItemProperties(std::vector<hostkit::PropertyBagPtr>& /*bags*/) {}

hostkit::PropertyBagPtr cQxControllerSysApiExpert::GetItemProperties(const std::string& /*item*/) {
  QX_THROW(hostkit::ItemNotExistException);
}

hostkit::PropertyBagPtr cQxControllerSysApiExpert::GetItemPropertiesForTags(
    const std::string& /*item*/, const std::vector<std::uint32_t>& /*tags*/, bool /*background*/) {
  QX_THROW(hostkit::ItemNotExistException);
}

void cQxControllerSysApiExpert::DiagnosticRequest1(const std::string& /*item*/, std::uint32_t /*value*/) {
  QX_THROW(hostkit::NotImplException);
}

void cQxControllerSysApiExpert::SelfTest(const std::string& /*item*/, std::uint32_t /*mode*/,
                                         std::string& /*result*/) {
  QX_THROW(hostkit::ItemNotExistException);
}

void cQxControllerSysApiExpert::DiagnosticRequest3(const std::string& /*item*/, std::string& /*text*/) {
  QX_THROW(hostkit::NotImplException);
}

std::string cQxControllerSysApiExpert::BeginFirmwareUpdate(const std::string& /*item*/, bool /*flag*/,
                                                           std::uint32_t /*kind*/, const std::string& /*fileType*/,
                                                           std::uint32_t /*value*/, IUnknown* /*image*/) {
  QX_THROW(hostkit::ItemNotExistException);
}

void cQxControllerSysApiExpert::UpdateFirmware(const std::string& /*item*/, const std::string& /*token*/,
                                               bool /*flag*/, const std::string& /*path*/, IUnknown* /*image*/,
                                               bool& /*skipped*/) {
  QX_THROW(hostkit::ItemNotExistException);
}

void cQxControllerSysApiExpert::FirmwareRequest3(const std::string& /*item*/, const std::string& /*text1*/,
                                                 bool /*flag*/, const std::string& /*text2*/, bool& /*result*/) {
  QX_THROW(hostkit::NotImplException);
}

void cQxControllerSysApiExpert::FirmwareRequest4(const std::string& /*item*/, const std::string& /*text*/) {
  QX_THROW(hostkit::NotImplException);
}

void cQxControllerSysApiExpert::GetFirmwareUpdateStatus(const std::string& /*item*/, std::uint32_t& /*state*/,
                                                        std::uint32_t& /*progress*/, std::string& /*text*/) {
  QX_THROW(hostkit::ItemNotExistException);
}

void* cQxControllerSysApiExpert::FirmwareRequest1(const std::string& /*item*/, bool /*flag*/,
                                                  std::uint32_t /*value*/) {
  QX_THROW(hostkit::NotImplException);
}

HRESULT cQxControllerSysApiExpert::TranslateException(std::string* /*text*/) {
  // Only platform status codes are ours to translate; anything else propagates.
  try {
    throw;
  } catch (const qxerr::Exception& e) {
    return hostkit::TranslateStatus(e.Code());
  }
}

}  // namespace nQxControllerSysApiExpert_16_2
