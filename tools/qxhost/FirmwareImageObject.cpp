/*
 * Maps a firmware file, checks that its size fits a ULONG, and moves the mapping into a
 * reference-counted object that lends out the bytes.
 */
#include "tools/qxhost/FirmwareImageObject.h"

#include <limits>

#include "includes/hostkit/CQXComObject.h"
#include "tools/qxhost/HostFailure.h"

namespace qxhost {

HRESULT FirmwareImageObject::GetByteCount(ULONG* count) {
  if (count == nullptr) return E_POINTER;
  *count = static_cast<ULONG>(file_->size());  // checked to fit when opened
  return S_OK;
}

// The caller borrows this pointer and must keep a reference to the object while reading. It is
// null for an empty file.
HRESULT FirmwareImageObject::GetBytes(const std::uint8_t** bytes) {
  if (bytes == nullptr) return E_POINTER;
  *bytes = file_->data();
  return S_OK;
}

ComPtr<ItqSysFirmwareImage> OpenFirmwareImage(const std::string& path) {
  auto file = std::make_unique<ReadOnlyFileMapping>(path);
  // Guards the cast in GetByteCount: a file of 4294967296 bytes would otherwise report a count of
  // 0.
  if (file->size() > std::numeric_limits<ULONG>::max()) {
    throw HostFailure(QX_E_FW_BAD_IMAGE, ExitCode::kRefused, path + " holds " + std::to_string(file->size()) + " bytes",
                      "The file is larger than any firmware image can be (4 GiB); check that it is the right file.");
  }
  CQXComObject<FirmwareImageObject>* object = nullptr;
  Check(CQXComObject<FirmwareImageObject>::CreateInstance(&object, std::move(file)), "creating the firmware image");
  return ComPtr<ItqSysFirmwareImage>::Share(object);
}

}  // namespace qxhost
