// Identity of an expert: the first interface the host asks for.
#pragma once

#include "hostapi/IUnknown.h"

struct ItqSysExpertInfo : IUnknown {
  virtual HRESULT GetExpertId(GUID* id) = 0;
  virtual HRESULT GetExpertName(BSTR* name) = 0;
  virtual HRESULT GetExpertVersion(BSTR* version) = 0;
  virtual HRESULT GetExpertProgrammaticName(BSTR* name) = 0;
};

constexpr IID IID_ItqSysExpertInfo = hostapi::ParseGuid("9C257614-172D-4D5D-81BB-3D4F72BD30A4");
template <>
constexpr IID iid_of<ItqSysExpertInfo>() {
  return IID_ItqSysExpertInfo;
}
