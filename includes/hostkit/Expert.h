// The abstract expert behind the host interfaces: the adapter turns each host
// call into exactly one of these operations. Failures are exceptions; strings
// are UTF-8. A returned bag carries one reference owned by the caller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostapi/IUnknown.h"
#include "hostapi/ItqSysPropertyBag.h"
#include "includes/hostkit/ComPtr.h"
#include "includes/hostkit/ExpertInfo.h"

namespace hostkit {

using PropertyBagPtr = ComPtr<ItqSysPropertyBag4>;

class Expert : public ExpertInfo {
 public:
  ~Expert() override = default;

  virtual void GetItemNames(std::vector<std::string>& names) = 0;
  virtual void GetAllItemProperties(std::vector<PropertyBagPtr>& bags) = 0;
  virtual PropertyBagPtr GetItemProperties(const std::string& item) = 0;
  virtual PropertyBagPtr GetItemPropertiesForTags(const std::string& item, const std::vector<std::uint32_t>& tags,
                                                  bool background) = 0;
  virtual void DiagnosticRequest1(const std::string& item, std::uint32_t value) = 0;
  virtual void SelfTest(const std::string& item, std::uint32_t mode, std::string& result) = 0;
  virtual void DiagnosticRequest3(const std::string& item, std::string& text) = 0;
  // `image` is the host's firmware-image object; the adapter holds a reference for the call.
  virtual std::string BeginFirmwareUpdate(const std::string& item, bool flag, std::uint32_t kind,
                                          const std::string& fileType, std::uint32_t value, IUnknown* image) = 0;
  virtual void UpdateFirmware(const std::string& item, const std::string& token, bool flag, const std::string& path,
                              IUnknown* image, bool& skipped) = 0;
  virtual void FirmwareRequest3(const std::string& item, const std::string& text1, bool flag, const std::string& text2,
                                bool& result) = 0;
  virtual void FirmwareRequest4(const std::string& item, const std::string& text) = 0;
  virtual void GetFirmwareUpdateStatus(const std::string& item, std::uint32_t& state, std::uint32_t& progress,
                                       std::string& text) = 0;
  // Called only from inside a catch handler. Returns the HRESULT for the exception in
  // flight (optionally filling `text`), or lets it propagate to be mapped by type.
  virtual HRESULT TranslateException(std::string* /*text*/) { throw; }
};

}  // namespace hostkit
