// Firmware update of an item. Both IIDs answer the same table, so the split of
// the six methods between the two interfaces only has to keep their order.
#pragma once

#include "hostapi/IUnknown.h"

struct ItqSysExpertFirmware : IUnknown {
  virtual HRESULT FirmwareRequest1(const wchar_t* item, ULONG flag, ULONG value, void** out) = 0;
  virtual HRESULT UpdateFirmware(const wchar_t* item, const wchar_t* token, ULONG flag, const wchar_t* path,
                                 IUnknown* image) = 0;
  virtual HRESULT FirmwareRequest3(const wchar_t* item, const wchar_t* text1, ULONG flag, const wchar_t* text2) = 0;
};

struct ItqSysExpertFirmware2 : ItqSysExpertFirmware {
  virtual HRESULT FirmwareRequest4(const wchar_t* item, const wchar_t* text) = 0;
  // `progress` and `text` are optional.
  virtual HRESULT GetFirmwareUpdateStatus(const wchar_t* item, ULONG* state, ULONG* progress, BSTR* text) = 0;
  virtual HRESULT BeginFirmwareUpdate(const wchar_t* item, ULONG flag, ULONG kind, const wchar_t* fileType, ULONG value,
                                      IUnknown* image, BSTR* token) = 0;
};

constexpr IID IID_ItqSysExpertFirmware = hostapi::ParseGuid("56493845-09CC-471C-BA01-DA8152FB957C");
constexpr IID IID_ItqSysExpertFirmware2 = hostapi::ParseGuid("CBA9F8CF-4A00-47ED-BB45-42931EB93E9E");
template <>
constexpr IID iid_of<ItqSysExpertFirmware>() {
  return IID_ItqSysExpertFirmware;
}
template <>
constexpr IID iid_of<ItqSysExpertFirmware2>() {
  return IID_ItqSysExpertFirmware2;
}
