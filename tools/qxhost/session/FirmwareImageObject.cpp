#include "tools/qxhost/session/FirmwareImageObject.h"

#include <limits>
#include <utility>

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

// FileRefused as this tool's failures.
template <class Step>
auto AsHostFailure(const Step& step) {
  using Reason = qxtools::FileRefused::Reason;
  try {
    return step();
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

qxtools::FileToCopy OpenFirmwareFile(const std::string& path) {
  return AsHostFailure([&] { return qxtools::FileToCopy(path, std::numeric_limits<ULONG>::max()); });
}

ComPtr<ItqSysFirmwareImage> CopyFirmwareImage(qxtools::FileToCopy file) {
  qxtools::SealedFileCopy copy = AsHostFailure([&] { return qxtools::SealedFileCopy(std::move(file)); });
  CQXComObject<FirmwareImageObject>* object = nullptr;
  Check(CQXComObject<FirmwareImageObject>::CreateInstance(&object, std::move(copy)), "creating the firmware image");
  return ComPtr<ItqSysFirmwareImage>::Share(object);
}

ComPtr<ItqSysFirmwareImage> OpenFirmwareImage(const std::string& path) {
  return CopyFirmwareImage(OpenFirmwareFile(path));
}

}  // namespace qxhost
