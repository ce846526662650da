/*
 * Reads the size and address of a firmware image through its COM object, turning a missing object
 * or failed HRESULT into an exception before any value is returned.
 */
#include "includes/hostkit/BinaryImageHandle.h"

#include "includes/hostkit/ThrowIfFailed.h"
#include "qx/util/RaiseSiteLines.h"

namespace hostkit {

// The cast is unchecked, with no QueryInterface, so the caller must pass an ItqSysFirmwareImage.
BinaryImageHandle::BinaryImageHandle(IUnknown* image)
    : image_(ComPtr<ItqSysFirmwareImage>::Share(static_cast<ItqSysFirmwareImage*>(image))) {}

std::uint32_t BinaryImageHandle::GetByteCount() const {
  ULONG count = 0;
  const HRESULT hr = image_ ? image_->GetByteCount(&count) : E_POINTER;
  ThrowIfFailed(hr, QX_HERE_AT(qxline::image::kByteCount), nullptr);
  return count;
}

const std::uint8_t* BinaryImageHandle::GetBytes() const {
  const std::uint8_t* bytes = nullptr;
  const HRESULT hr = image_ ? image_->GetBytes(&bytes) : E_POINTER;
  ThrowIfFailed(hr, QX_HERE_AT(qxline::image::kBytes), nullptr);
  return bytes;
}

}  // namespace hostkit
