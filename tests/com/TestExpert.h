// A scriptable expert, so the adapter can be driven through every path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "includes/hostkit/Expert.h"
#include "includes/hostkit/NotificationHandler.h"
#include "tests/com/TestExpertScript.h"

namespace comtest {

TestExpertScript& Script();

class TestExpert : public hostkit::Expert {
 public:
  explicit TestExpert(hostkit::NotificationHandler* hostHandler);
  ~TestExpert() override;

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
  HRESULT TranslateException(std::string* text) override;

  void* FirmwareRequest1(const std::string& item, bool flag, std::uint32_t value);

  hostkit::NotificationHandler* HostHandler() const { return hostHandler_; }

 private:
  // Logs the call, then raises what the script asks for it.
  static void Enter(const std::string& call);

  hostkit::NotificationHandler* hostHandler_;
};

}  // namespace comtest
