// The root of every host interface. Interfaces are pure method tables: no data,
// no destructor, so the slot order below is exactly what the host calls through.
#pragma once

#include "hostapi/HostTypes.h"

// Maps an interface to its IID: specialised next to each interface.
template <class I>
constexpr IID iid_of();

// The same IID as an object with static storage, for tables that keep its address.
template <class I>
inline constexpr IID kIidOf = iid_of<I>();

struct IUnknown {
  virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};

constexpr IID IID_IUnknown = hostapi::ParseGuid("00000000-0000-0000-C000-000000000046");
template <>
constexpr IID iid_of<IUnknown>() {
  return IID_IUnknown;
}
