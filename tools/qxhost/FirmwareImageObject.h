// The host's firmware-image object: a firmware file mapped read-only, handed to
// BeginFirmwareUpdate and UpdateFirmware. The mapping lives as long as the last
// reference, so an update thread holding one keeps reading valid bytes.
#pragma once

#include <memory>
#include <string>

#include "hostapi/ItqSysFirmwareImage.h"
#include "includes/hostkit/CQXComObjectRootEx.h"
#include "includes/hostkit/ComPtr.h"
#include "includes/hostkit/QXInterfaceMap.h"
#include "tools/qxhost/ReadOnlyFileMapping.h"

namespace qxhost {

class FirmwareImageObject : public virtual CQXComObjectRootEx<CQXComMultiThreadModelNoCS>,
                            public ItqSysFirmwareImage {
 public:
  using InterfaceMapOwner = FirmwareImageObject;
  static QXInterfaceMap InterfaceMap() {
    static constexpr QXInterfaceEntry kEntries[] = {QXEntry<FirmwareImageObject, ItqSysFirmwareImage>()};
    return QXInterfaceMap(kEntries);
  }

  explicit FirmwareImageObject(std::unique_ptr<ReadOnlyFileMapping> file) : file_(std::move(file)) {}

  HRESULT GetByteCount(ULONG* count) override;
  HRESULT GetBytes(const std::uint8_t** bytes) override;

 protected:
  virtual ~FirmwareImageObject() = default;

 private:
  std::unique_ptr<ReadOnlyFileMapping> file_;
};

// Maps `path` and wraps it; raises HostFailure when the file cannot be read or is
// larger than an image count can say.
ComPtr<ItqSysFirmwareImage> OpenFirmwareImage(const std::string& path);

}  // namespace qxhost
