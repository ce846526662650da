// The host's change-notification sink. The IID is our own: the sink is used
// as this interface without a QueryInterface, so the host publishes none.
#pragma once

#include "hostapi/IUnknown.h"
#include "hostapi/ItqSysEnumStringList.h"

struct ItqSysExpert;

struct ItqSysPlugPlayNotify : IUnknown {
  // `source` carries no reference for the call; `items` must be AddRef'd to be kept.
  virtual HRESULT Notify(ItqSysExpert* source, ULONG event, ItqSysEnumStringList* items) = 0;
};

constexpr IID IID_ItqSysPlugPlayNotify = hostapi::ParseGuid("6689D220-8E03-41AB-A1EA-A502284B9E7E");
template <>
constexpr IID iid_of<ItqSysPlugPlayNotify>() {
  return IID_ItqSysPlugPlayNotify;
}
