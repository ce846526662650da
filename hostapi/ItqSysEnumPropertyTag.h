// Enumerator of property tags over a snapshot taken from a property bag.
#pragma once

#include "hostapi/IUnknown.h"

struct ItqSysEnumPropertyTag : IUnknown {
  virtual HRESULT Next(ULONG count, ULONG* tags, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(ItqSysEnumPropertyTag** copy) = 0;
};

constexpr IID IID_ItqSysEnumPropertyTag = hostapi::ParseGuid("B21429CD-0DDD-48FA-9DDD-33A1CFA79CDE");
template <>
constexpr IID iid_of<ItqSysEnumPropertyTag>() {
  return IID_ItqSysEnumPropertyTag;
}
