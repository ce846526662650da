// The host's type code for each C++ type a bag stores.
#pragma once

#include "hostapi/HostTypes.h"
#include "hostapi/ItqSysPropertyBag.h"
#include "qx/util/BStr.h"

// The primary template is only declared, so asking for the code of a type without a specialization
// below fails to compile instead of yielding a default.
template <class T>
struct PropertyTypeCode;

template <>
struct PropertyTypeCode<bool> {
  static constexpr ULONG value = kPropTypeBool;
};
template <>
struct PropertyTypeCode<int> {
  static constexpr ULONG value = kPropTypeInt;
};
template <>
struct PropertyTypeCode<unsigned int> {
  static constexpr ULONG value = kPropTypeUInt;
};
template <>
struct PropertyTypeCode<double> {
  static constexpr ULONG value = kPropTypeDouble;
};
template <>
struct PropertyTypeCode<_GUID> {
  static constexpr ULONG value = kPropTypeGuid;
};
template <>
struct PropertyTypeCode<CqxBStr> {
  static constexpr ULONG value = kPropTypeString;
};
template <>
struct PropertyTypeCode<tqSysAttrTimestampUTC> {
  static constexpr ULONG value = kPropTypeTimestamp;
};

// CopyAs builds each new value with this constant, so the code it stores follows from the class it
// creates and the two cannot drift apart.
template <class T>
inline constexpr ULONG kPropertyTypeCodeOf = PropertyTypeCode<T>::value;
