// The host's firmware-image object seen through its two calls. A handle holds
// one reference, so the bytes stay valid while it lives; copies share the object.
#pragma once

#include <cstdint>

#include "hostapi/ItqSysFirmwareImage.h"
#include "includes/hostkit/ComPtr.h"

namespace hostkit {

class BinaryImageHandle {
 public:
  // The object is the host's image; it is called through its table directly.
  explicit BinaryImageHandle(IUnknown* image);

  // Each raises HResultException for a failed call (E_POINTER without an object).
  std::uint32_t GetByteCount() const;
  const std::uint8_t* GetBytes() const;

  IUnknown* get() const noexcept { return image_.get(); }

 private:
  ComPtr<ItqSysFirmwareImage> image_;
};

}  // namespace hostkit
