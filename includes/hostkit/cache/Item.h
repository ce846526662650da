// What the framework calls on an item it presents to the host. Strings are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostapi/IUnknown.h"

struct ItqSysPropertyBag4;

namespace hostkit {

class Item {
 public:
  virtual ~Item() = default;

  // 0: tag not published; 1: published and current; 2: deferred until UpdateAttributes.
  virtual std::uint32_t GetAttributeState(std::uint32_t tag) = 0;
  // Marks cached values stale; runs under the cache lock.
  virtual void Invalidate() = 0;
  virtual void UpdateProperties() = 0;
  // True when a value changed.
  virtual bool UpdateAttributes(const std::vector<std::uint32_t>& tags) = 0;
  // A snapshot of the properties with one reference owned by the caller.
  virtual ItqSysPropertyBag4* GetPropertyBag() = 0;
  // The cache key; constant for the item's life; runs under the cache lock.
  virtual std::string GetName() = 0;
  virtual void DiagnosticRequest1(std::uint32_t value) = 0;
  virtual void SelfTest(std::uint32_t mode, std::string& result) = 0;
  virtual void DiagnosticRequest3(std::string& text) = 0;
  // `image` is the host's firmware-image object; the caller keeps it alive for the call.
  virtual std::string BeginFirmwareUpdate(bool flag, std::uint32_t kind, const std::string& fileType,
                                          std::uint32_t value, IUnknown* image) = 0;
  virtual void UpdateFirmware(const std::string& token, bool flag, const std::string& path, IUnknown* image,
                              bool& skipped) = 0;
  virtual void FirmwareRequest3(const std::string& text1, bool flag, const std::string& text2, bool& result) = 0;
  virtual void FirmwareRequest4(const std::string& text) = 0;
  virtual void GetFirmwareUpdateStatus(std::uint32_t& state, std::uint32_t& progress, std::string& text) = 0;

 protected:
  Item() = default;
  Item(const Item&) = default;
  Item& operator=(const Item&) = default;
};

}  // namespace hostkit
