#include "includes/hostkit/BinaryImageHandle.h"

#include "includes/hostkit/ThrowIfFailed.h"

namespace hostkit {

namespace {
// Fixed so the payloads stay the same whatever this file's layout.
constexpr std::uint32_t kByteCountLine = 79;
constexpr std::uint32_t kBytesLine = 91;
}  // namespace

BinaryImageHandle::BinaryImageHandle(IUnknown* image)
    : image_(ComPtr<ItqSysFirmwareImage>::Share(static_cast<ItqSysFirmwareImage*>(image))) {}

std::uint32_t BinaryImageHandle::GetByteCount() const {
  ULONG count = 0;
  const HRESULT hr = image_ ? image_->GetByteCount(&count) : E_POINTER;
  ThrowIfFailed(hr, QX_HERE_AT(kByteCountLine), nullptr);
  return count;
}

const std::uint8_t* BinaryImageHandle::GetBytes() const {
  const std::uint8_t* bytes = nullptr;
  const HRESULT hr = image_ ? image_->GetBytes(&bytes) : E_POINTER;
  ThrowIfFailed(hr, QX_HERE_AT(kBytesLine), nullptr);
  return bytes;
}

}  // namespace hostkit
