// The host's firmware-image object: an image file held in memory, passed to
// BeginFirmwareUpdate and UpdateFirmware. The IID is our own (the plug-in never
// asks for it; it calls the two slots after IUnknown directly).
#pragma once

#include <cstdint>

#include "hostapi/IUnknown.h"

struct ItqSysFirmwareImage : IUnknown {
  virtual HRESULT GetByteCount(ULONG* count) = 0;
  // The bytes stay valid only while the caller holds a reference to the object.
  virtual HRESULT GetBytes(const std::uint8_t** bytes) = 0;
};

constexpr IID IID_ItqSysFirmwareImage = hostapi::ParseGuid("792400C4-3C66-4815-8660-EEE1BDBB7D34");
template <>
constexpr IID iid_of<ItqSysFirmwareImage>() {
  return IID_ItqSysFirmwareImage;
}
