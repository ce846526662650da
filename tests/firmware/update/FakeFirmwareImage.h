// The host's firmware-image object as a test builds it: bytes in memory, a
// reference count to check against, and calls that can be made to fail.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "hostapi/ItqSysFirmwareImage.h"
#include "includes/hostkit/ComPtr.h"

namespace updatetest {

class FakeFirmwareImage final : public ItqSysFirmwareImage {
 public:
  // With one reference, the test's; the last Release deletes the object, as
  // the host's would be kept alive by the update thread's reference.
  static ComPtr<FakeFirmwareImage> Create(const std::string& bytes) {
    return ComPtr<FakeFirmwareImage>::Share(new FakeFirmwareImage(bytes));
  }

  HRESULT QueryInterface(const IID& iid, void** out) override;
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override;
  HRESULT GetByteCount(ULONG* count) override;
  HRESULT GetBytes(const std::uint8_t** bytes) override;

  ULONG references() const { return references_; }
  IUnknown* unknown() { return this; }

  HRESULT byteCountResult = S_OK;
  HRESULT bytesResult = S_OK;
  bool nullBytes = false;

 private:
  explicit FakeFirmwareImage(const std::string& bytes) : bytes_(bytes.begin(), bytes.end()) {}
  ~FakeFirmwareImage() = default;

  std::vector<std::uint8_t> bytes_;
  std::atomic<ULONG> references_{0};
};

}  // namespace updatetest
