/*
 * Gives the in-memory image its interface lookup, reference counting and byte access. The public
 * result fields and nullBytes are read at each call, so a test can switch a fault on after
 * creation.
 */
#include "tests/firmware/update/FakeFirmwareImage.h"

namespace updatetest {

HRESULT FakeFirmwareImage::QueryInterface(const IID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid != iid_of<IUnknown>() && iid != iid_of<ItqSysFirmwareImage>()) return E_NOINTERFACE;
  *out = static_cast<ItqSysFirmwareImage*>(this);
  AddRef();
  return S_OK;
}

ULONG FakeFirmwareImage::Release() {
  // Keeps the decremented value, since another thread may change the count before a second read.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT FakeFirmwareImage::GetByteCount(ULONG* count) {
  if (FAILED(byteCountResult)) return byteCountResult;
  *count = static_cast<ULONG>(bytes_.size());
  return S_OK;
}

HRESULT FakeFirmwareImage::GetBytes(const std::uint8_t** bytes) {
  if (FAILED(bytesResult)) return bytesResult;
  *bytes = nullBytes || bytes_.empty() ? nullptr : bytes_.data();
  return S_OK;
}

}  // namespace updatetest
