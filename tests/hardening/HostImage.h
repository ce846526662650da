// The host's firmware-image object: a file held in memory, on the heap like
// the host's, deleted by its last Release (the update thread may hold it last).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "hostapi/ItqSysFirmwareImage.h"
#include "includes/hostkit/ComPtr.h"

namespace hardening {

class HostImage final : public ItqSysFirmwareImage {
 public:
  static ComPtr<HostImage> Create(const std::string& bytes);

  HRESULT QueryInterface(const IID& iid, void** out) override;
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override;
  HRESULT GetByteCount(ULONG* count) override;
  HRESULT GetBytes(const std::uint8_t** bytes) override;

 private:
  explicit HostImage(const std::string& bytes) : bytes_(bytes.begin(), bytes.end()) {}
  ~HostImage() = default;

  std::vector<std::uint8_t> bytes_;
  std::atomic<ULONG> references_{0};
};

// A firmware file the simulated controller accepts: its model, a newer version.
std::string AcceptedFirmwareFile();

}  // namespace hardening
