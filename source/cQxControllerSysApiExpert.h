// The controller expert behind the plug-in's host interfaces: its identity, the
// item framework it owns, and the translation of platform status codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "includes/hostkit/AsyncNotificationHandler.h"
#include "includes/hostkit/AutoTaskQueue.h"
#include "includes/hostkit/Expert.h"
#include "includes/hostkit/NotificationHandler.h"
#include "includes/hostkit/cache/ItemCache.h"
#include "includes/hostkit/cache/ItemCacheExpert.h"
#include "source/cControllerDeviceFactory.h"

namespace nQxControllerSysApiExpert_16_2 {

class cQxControllerSysApiExpert : public hostkit::Expert {
 public:
  // `hostHandler` belongs to the adapter. Nothing is discovered until the first item request.
  explicit cQxControllerSysApiExpert(hostkit::NotificationHandler* hostHandler);
  ~cQxControllerSysApiExpert() override;

  void GetExpertId(GUID* id) override;
  std::string GetExpertName() override;
  std::string GetExpertVersion() override;

  void GetItemNames(std::vector<std::string>& names) override;
  void GetAllItemProperties(std::vector<hostkit::PropertyBagPtr>& bags) override;
  hostkit::PropertyBagPtr GetItemProperties(const std::string& item) override;
  hostkit::PropertyBagPtr GetItemPropertiesForTags(const std::string& item, const std::vector<std::uint32_t>& tags,
                                                   bool background) override;
  void DiagnosticRequest1(const std::string& item, std::uint32_t value) override;
  void SelfTest(const std::string& item, std::uint32_t mode, std::string& result) override;
  void DiagnosticRequest3(const std::string& item, std::string& text) override;
  std::string BeginFirmwareUpdate(const std::string& item, bool flag, std::uint32_t kind, const std::string& fileType,
                                  std::uint32_t value, IUnknown* image) override;
  void UpdateFirmware(const std::string& item, const std::string& token, bool flag, const std::string& path,
                      IUnknown* image, bool& skipped) override;
  void FirmwareRequest3(const std::string& item, const std::string& text1, bool flag, const std::string& text2,
                        bool& result) override;
  void FirmwareRequest4(const std::string& item, const std::string& text) override;
  void GetFirmwareUpdateStatus(const std::string& item, std::uint32_t& state, std::uint32_t& progress,
                               std::string& text) override;
  // Platform status codes become HRESULTs; any other exception propagates.
  HRESULT TranslateException(std::string* text) override;

  // Called by the adapter directly for the first firmware method; not supported.
  void* FirmwareRequest1(const std::string& item, bool flag, std::uint32_t value);

 private:
  // Declaration order is construction order; destruction runs it backwards after the
  // destructor has stopped the queue.
  hostkit::NotificationHandler* hostHandler_;
  cControllerDeviceFactory factory_;
  hostkit::AutoTaskQueue queue_;
  hostkit::AsyncNotificationHandler notifier_;
  hostkit::ItemCache cache_;
  hostkit::ItemCacheExpert framework_;
};

}  // namespace nQxControllerSysApiExpert_16_2
