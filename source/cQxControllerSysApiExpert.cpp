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
    : hostHandler_(hostHandler),
      factory_(),
      queue_(),
      notifier_(hostHandler_, &queue_),
      cache_(&factory_),
      framework_(&cache_, &notifier_, &queue_) {}

cQxControllerSysApiExpert::~cQxControllerSysApiExpert() {
  // Stopped first, so nothing posted while the cache and its items go down is run.
  queue_.Stop();
  // The members then go in reverse order: cache (releasing the items), notifier,
  // queue, factory. The host handler belongs to the adapter.
}

void cQxControllerSysApiExpert::GetExpertId(GUID* id) { *id = kExpertId; }
std::string cQxControllerSysApiExpert::GetExpertName() { return "QX-CONTROLLER"; }
std::string cQxControllerSysApiExpert::GetExpertVersion() { return "21.8"; }

void cQxControllerSysApiExpert::GetItemNames(std::vector<std::string>& names) { framework_.GetItemNames(names); }

void cQxControllerSysApiExpert::GetAllItemProperties(std::vector<hostkit::PropertyBagPtr>& bags) {
  framework_.GetAllItemProperties(bags);
}

hostkit::PropertyBagPtr cQxControllerSysApiExpert::GetItemProperties(const std::string& item) {
  return framework_.GetItemProperties(item);
}

hostkit::PropertyBagPtr cQxControllerSysApiExpert::GetItemPropertiesForTags(const std::string& item,
                                                                            const std::vector<std::uint32_t>& tags,
                                                                            bool background) {
  return framework_.GetItemPropertiesForTags(item, tags, background);
}

void cQxControllerSysApiExpert::SelfTest(const std::string& item, std::uint32_t mode, std::string& result) {
  framework_.SelfTest(item, mode, result);
}

std::string cQxControllerSysApiExpert::BeginFirmwareUpdate(const std::string& item, bool flag, std::uint32_t kind,
                                                           const std::string& fileType, std::uint32_t value,
                                                           IUnknown* image) {
  return framework_.BeginFirmwareUpdate(item, flag, kind, fileType, value, image);
}

void cQxControllerSysApiExpert::UpdateFirmware(const std::string& item, const std::string& token, bool flag,
                                               const std::string& path, IUnknown* image, bool& skipped) {
  framework_.UpdateFirmware(item, token, flag, path, image, skipped);
}

void cQxControllerSysApiExpert::GetFirmwareUpdateStatus(const std::string& item, std::uint32_t& state,
                                                        std::uint32_t& progress, std::string& text) {
  framework_.GetFirmwareUpdateStatus(item, state, progress, text);
}

// The requests this expert does not support fail at once, before any cache access.
void cQxControllerSysApiExpert::DiagnosticRequest1(const std::string& /*item*/, std::uint32_t /*value*/) {
  QX_THROW(hostkit::NotImplException);
}

void cQxControllerSysApiExpert::DiagnosticRequest3(const std::string& /*item*/, std::string& /*text*/) {
  QX_THROW(hostkit::NotImplException);
}

void cQxControllerSysApiExpert::FirmwareRequest3(const std::string& /*item*/, const std::string& /*text1*/,
                                                 bool /*flag*/, const std::string& /*text2*/, bool& /*result*/) {
  QX_THROW(hostkit::NotImplException);
}

void cQxControllerSysApiExpert::FirmwareRequest4(const std::string& /*item*/, const std::string& /*text*/) {
  QX_THROW(hostkit::NotImplException);
}

void* cQxControllerSysApiExpert::FirmwareRequest1(const std::string& /*item*/, bool /*flag*/, std::uint32_t /*value*/) {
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
