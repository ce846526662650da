// The property bag as the host sees it: typed values under 32-bit tags. The four
// versions extend one another and share one table, so the slot order is the contract.
#pragma once

#include <cstdint>

#include "hostapi/IUnknown.h"
#include "hostapi/ItqSysEnumPropertyTag.h"

// 128-bit fixed-point seconds since 1904-01-01 00:00:00 UTC, fraction first. All zero: no time.
struct tqSysAttrTimestampUTC {
  // Counts units of 2^-64 second, so 0x8000000000000000 is half a second.
  std::uint64_t fraction;
  // Whole seconds, signed so that times before 1904 fit. The fraction is added on top: seconds -1
  // with a fraction of one half is half a second before the epoch.
  std::int64_t seconds;
};
static_assert(sizeof(tqSysAttrTimestampUTC) == 16, "timestamp is 16 bytes");

// Local date and time; all six fields 0xFFFFFFFF mean "no time".
struct tqSysDateTime {
  std::uint32_t year;
  std::uint32_t month;
  std::uint32_t day;
  std::uint32_t hour;
  std::uint32_t minute;
  std::uint32_t second;
};
static_assert(sizeof(tqSysDateTime) == 24, "date-time is six 32-bit fields");

// Type codes returned by GetPropertyType.
enum tqSysPropertyType : std::uint32_t {
  // These numbers cross the binary boundary, so a new kind needs a new number and the present ones
  // must stay as they are.
  kPropTypeBool = 1,
  kPropTypeInt = 2,
  kPropTypeUInt = 3,
  kPropTypeDouble = 4,
  kPropTypeGuid = 5,
  kPropTypeString = 6,
  // There is no separate code for tqSysDateTime, although the bag has a getter and a setter for
  // it.
  kPropTypeTimestamp = 7,
};

// These 19 methods fill slots 3 to 21, right after IUnknown's three. Later versions continue from
// slot 22, so a method added here would move all of theirs.
struct ItqSysPropertyBag : IUnknown {
  virtual HRESULT EnumPropertyTags(ItqSysEnumPropertyTag** tags) = 0;
  virtual HRESULT Exists(ULONG tag) = 0;
  virtual HRESULT GetPropertyType(ULONG tag, ULONG* type) = 0;
  virtual HRESULT RemoveProperty(ULONG tag) = 0;
  virtual HRESULT RemoveAllProperties() = 0;
  // The flag travels as a 32-bit integer, because the size of a C++ bool is not fixed by the
  // language.
  virtual HRESULT SetBool(ULONG tag, std::int32_t value) = 0;
  virtual HRESULT SetInt(ULONG tag, std::int32_t value) = 0;
  virtual HRESULT SetUInt(ULONG tag, ULONG value) = 0;
  virtual HRESULT SetDouble(ULONG tag, double value) = 0;
  // The GUID goes by value, unlike the date-time and timestamp setters, which take pointers.
  // Changing that would alter the calling convention for this slot.
  virtual HRESULT SetGuid(ULONG tag, GUID value) = 0;
  virtual HRESULT SetString(ULONG tag, const wchar_t* value) = 0;
  virtual HRESULT SetDateTime(ULONG tag, const tqSysDateTime* value) = 0;
  virtual HRESULT GetBool(ULONG tag, std::int32_t* value) = 0;
  virtual HRESULT GetInt(ULONG tag, std::int32_t* value) = 0;
  virtual HRESULT GetUInt(ULONG tag, ULONG* value) = 0;
  virtual HRESULT GetDouble(ULONG tag, double* value) = 0;
  virtual HRESULT GetGuid(ULONG tag, GUID* value) = 0;
  virtual HRESULT GetString(ULONG tag, wchar_t** value) = 0;
  virtual HRESULT GetDateTime(ULONG tag, tqSysDateTime* value) = 0;
};

struct ItqSysPropertyBag2 : ItqSysPropertyBag {
  // The copy is typed as the first version; a caller that needs the later methods asks the copy
  // for them through QueryInterface.
  virtual HRESULT Clone(ItqSysPropertyBag** copy) = 0;
  virtual HRESULT ClearModified() = 0;
  virtual HRESULT EnumModifiedPropertyTags(ItqSysEnumPropertyTag** tags) = 0;
  // Here the getter comes before the setter, the reverse of the base table. Swapping them for
  // neatness would make hosts call the wrong one.
  virtual HRESULT GetTimestamp(ULONG tag, tqSysAttrTimestampUTC* value) = 0;
  virtual HRESULT SetTimestamp(ULONG tag, const tqSysAttrTimestampUTC* value) = 0;
};

struct ItqSysPropertyBag3 : ItqSysPropertyBag2 {
  virtual HRESULT Lock() = 0;
  virtual HRESULT Unlock() = 0;
};

struct ItqSysPropertyBag4 : ItqSysPropertyBag3 {
  virtual HRESULT UnmarkModified(ULONG tag, std::int32_t* anyLeft) = 0;
  virtual HRESULT MarkModified(ULONG tag) = 0;
};

// Each version has its own IID, yet every older table is a prefix of the newer one, so one version
// 4 pointer can serve all four.
constexpr IID IID_ItqSysPropertyBag = hostapi::ParseGuid("3E2F201D-CABE-466F-93AE-502244C18DDE");
constexpr IID IID_ItqSysPropertyBag2 = hostapi::ParseGuid("E275E061-297B-4463-A5F1-5D2D9D8F3898");
constexpr IID IID_ItqSysPropertyBag3 = hostapi::ParseGuid("B122AAB9-2F03-4E75-A0D1-A0F7C7DF2838");
constexpr IID IID_ItqSysPropertyBag4 = hostapi::ParseGuid("9F3973B1-2DAD-4ED7-98E5-DF0BDA39414C");
template <>
constexpr IID iid_of<ItqSysPropertyBag>() {
  return IID_ItqSysPropertyBag;
}
template <>
constexpr IID iid_of<ItqSysPropertyBag2>() {
  return IID_ItqSysPropertyBag2;
}
template <>
constexpr IID iid_of<ItqSysPropertyBag3>() {
  return IID_ItqSysPropertyBag3;
}
template <>
constexpr IID iid_of<ItqSysPropertyBag4>() {
  return IID_ItqSysPropertyBag4;
}
