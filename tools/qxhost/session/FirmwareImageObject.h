// The host's firmware-image object: a sealed copy of a firmware file, handed to
// BeginFirmwareUpdate and UpdateFirmware. The bytes the plug-in checks are the
// bytes its update thread hands to the driver, whatever happens to the file
// meanwhile, and they live as long as the last reference.
#pragma once

#include <memory>
#include <string>

#include "hostapi/ItqSysFirmwareImage.h"
#include "includes/hostkit/CQXComObjectRootEx.h"
#include "includes/hostkit/ComPtr.h"
#include "includes/hostkit/QXInterfaceMap.h"
#include "tools/common/SealedFileCopy.h"

namespace qxhost {

class FirmwareImageObject : public virtual CQXComObjectRootEx<CQXComMultiThreadModelNoCS>, public ItqSysFirmwareImage {
 public:
  using InterfaceMapOwner = FirmwareImageObject;
  static hostkit::QXInterfaceMap InterfaceMap() {
    static constexpr hostkit::QXInterfaceEntry kEntries[] = {
        hostkit::QXEntry<FirmwareImageObject, ItqSysFirmwareImage>()};
    return hostkit::QXInterfaceMap(kEntries);
  }

  explicit FirmwareImageObject(qxtools::SealedFileCopy file) : file_(std::move(file)) {}

  HRESULT GetByteCount(ULONG* count) override;
  HRESULT GetBytes(const std::uint8_t** bytes) override;

 protected:
  virtual ~FirmwareImageObject() = default;

 private:
  qxtools::SealedFileCopy file_;
};

// Opens `path` and reads its start, so that a file refused on that costs no
// copy; raises HostFailure when the file cannot be read, is not a regular file
// or is larger than an image count can say.
qxtools::FileToCopy OpenFirmwareFile(const std::string& path);

// Copies the opened file and wraps it; raises HostFailure also when the file
// changed while it was copied.
ComPtr<ItqSysFirmwareImage> CopyFirmwareImage(qxtools::FileToCopy file);

// Both in one.
ComPtr<ItqSysFirmwareImage> OpenFirmwareImage(const std::string& path);

}  // namespace qxhost
