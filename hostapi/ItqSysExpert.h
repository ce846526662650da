// The expert's main interface: lifetime and item properties.
#pragma once

#include "hostapi/ItqSysEnumStringList.h"
#include "hostapi/ItqSysExpertInfo.h"
#include "hostapi/ItqSysPropertyBag.h"
#include "hostapi/ItqSysPropertyBagCollection.h"

// Adds lifetime and item-property calls to the four identity methods it inherits. The host calls
// by slot: IUnknown takes 0 to 2 and the identity methods 3 to 6, so Initialize is slot 7.
// Inserting or reordering a method shifts every slot after it.
struct ItqSysExpert : ItqSysExpertInfo {
  virtual HRESULT Initialize() = 0;
  virtual HRESULT Uninitialize() = 0;
  virtual HRESULT GetAllItemProperties(ItqSysPropertyBagCollection* collection) = 0;
  virtual HRESULT EnumerateItems(ItqSysEnumStringList** names) = 0;
  virtual HRESULT GetItemProperties(const wchar_t* item, ItqSysPropertyBag4** bag) = 0;
  virtual HRESULT GetItemPropertiesForTags(const wchar_t* item, ULONG count, const ULONG* tags, ULONG background,
                                           ItqSysPropertyBag4** bag) = 0;
};

constexpr IID IID_ItqSysExpert = hostapi::ParseGuid("B259235B-6978-4402-8910-E19E1295F326");
template <>
constexpr IID iid_of<ItqSysExpert>() {
  return IID_ItqSysExpert;
}
