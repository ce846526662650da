// Registration of the host's change-notification sink.
#pragma once

#include "hostapi/IUnknown.h"

struct ItqSysExpertPlugPlay : IUnknown {
  // The sink is kept with one reference and used as ItqSysPlugPlayNotify; null forgets it.
  virtual HRESULT SetNotificationSink(IUnknown* sink) = 0;
};

constexpr IID IID_ItqSysExpertPlugPlay = hostapi::ParseGuid("C20E7758-0346-431A-A411-BF7C1E736A60");
template <>
constexpr IID iid_of<ItqSysExpertPlugPlay>() {
  return IID_ItqSysExpertPlugPlay;
}
