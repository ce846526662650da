/*
 * Implements the reference-counted image a session passes to the expert, and builds the packed
 * file that fills it. References are added by AddRef and by each successful QueryInterface, and
 * the object deletes itself when the last one is released.
 */
#include "tests/hardening/HostImage.h"

#include "tools/qxfw/FirmwarePacker.h"

namespace hardening {

ComPtr<HostImage> HostImage::Create(const std::string& bytes) { return ComPtr<HostImage>::Share(new HostImage(bytes)); }

HRESULT HostImage::QueryInterface(const IID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid != iid_of<IUnknown>() && iid != iid_of<ItqSysFirmwareImage>()) return E_NOINTERFACE;
  *out = static_cast<ItqSysFirmwareImage*>(this);
  AddRef();
  return S_OK;
}

ULONG HostImage::Release() {
  // The new count is kept in a local, since members must not be read after the delete.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT HostImage::GetByteCount(ULONG* count) {
  if (count == nullptr) return E_POINTER;
  *count = static_cast<ULONG>(bytes_.size());
  return S_OK;
}

HRESULT HostImage::GetBytes(const std::uint8_t** bytes) {
  // The bytes stay owned by the image, so the pointer is good only while a reference is held.
  if (bytes == nullptr) return E_POINTER;
  *bytes = bytes_.data();
  return S_OK;
}

std::string AcceptedFirmwareFile() {
  static const std::string payload = "QXFW-hardening-payload";
  qxfwtool::FirmwarePackage package;
  package.model = "QX C-7200";
  package.version = "21.9.0f1";
  package.payload = payload;
  return qxfwtool::PackFirmwareFile(package);
}

}  // namespace hardening
