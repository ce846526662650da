// Host-side collector of property bags, handed to GetAllItemProperties.
// The IID is our own: the host publishes none for this interface.
#pragma once

#include "hostapi/IUnknown.h"
#include "hostapi/ItqSysPropertyBag.h"

struct ItqSysPropertyBagCollection : IUnknown {
  // The first two slots belong to the host; the plug-in never calls them.
  virtual HRESULT GetCount(ULONG* count) = 0;
  virtual HRESULT GetItem(ULONG index, ItqSysPropertyBag4** bag) = 0;
  // The collector takes its own reference if it keeps the bag.
  virtual HRESULT Add(ItqSysPropertyBag4* bag) = 0;
};

constexpr IID IID_ItqSysPropertyBagCollection = hostapi::ParseGuid("79BC51B4-532E-40BE-92CB-FF237053BDE7");
template <>
constexpr IID iid_of<ItqSysPropertyBagCollection>() {
  return IID_ItqSysPropertyBagCollection;
}
