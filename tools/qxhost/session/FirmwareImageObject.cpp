#include "tools/qxhost/session/FirmwareImageObject.h"

#include <limits>

#include "includes/hostkit/CQXComObject.h"
#include "tools/qxhost/output/HostFailure.h"

namespace qxhost {

HRESULT FirmwareImageObject::GetByteCount(ULONG* count) {
  if (count == nullptr) return E_POINTER;
  *count = static_cast<ULONG>(file_.size());  // checked to fit when opened
  return S_OK;
}

HRESULT FirmwareImageObject::GetBytes(const std::uint8_t** bytes) {
  if (bytes == nullptr) return E_POINTER;
  *bytes = file_.data();
  return S_OK;
}

namespace {

constexpr const char kCannotRead[] = "The firmware file cannot be read; check its path and permissions.";
constexpr const char kChanged[] =
    "The firmware file changed while it was read; make sure nothing writes to it, then try again.";

qxtools::SealedFileCopy CopyFirmwareFile(const std::string& path) {
  using Reason = qxtools::FileRefused::Reason;
  try {
    return qxtools::SealedFileCopy(path, std::numeric_limits<ULONG>::max());
  } catch (const qxtools::FileRefused& refused) {
    switch (refused.reason()) {
      case Reason::kTooLarge:
        throw HostFailure(
            QX_E_FW_BAD_IMAGE, qxtools::ExitCode::kRefused, refused.what(),
            "The file is larger than any firmware image can be (4 GiB); check that it is the right file.");
      case Reason::kChanged:
        throw HostFailure(E_INVALIDARG, qxtools::ExitCode::kFileError, refused.what(), kChanged);
      case Reason::kUnreadable:
        break;
    }
    throw HostFailure(E_INVALIDARG, qxtools::ExitCode::kFileError, refused.what(), kCannotRead);
  }
}

}  // namespace

ComPtr<ItqSysFirmwareImage> OpenFirmwareImage(const std::string& path) {
  qxtools::SealedFileCopy file = CopyFirmwareFile(path);
  CQXComObject<FirmwareImageObject>* object = nullptr;
  Check(CQXComObject<FirmwareImageObject>::CreateInstance(&object, std::move(file)), "creating the firmware image");
  return ComPtr<ItqSysFirmwareImage>::Share(object);
}

}  // namespace qxhost
