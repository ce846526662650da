// Enumerator of item names handed to the host; each name comes out as a new BSTR.
#pragma once

#include "hostapi/IUnknown.h"

struct ItqSysEnumStringList : IUnknown {
  virtual HRESULT Next(ULONG count, wchar_t** items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(ItqSysEnumStringList** copy) = 0;
};

constexpr IID IID_ItqSysEnumStringList = hostapi::ParseGuid("FB09815D-7F02-459F-87B8-78227BE84126");
template <>
constexpr IID iid_of<ItqSysEnumStringList>() {
  return IID_ItqSysEnumStringList;
}
