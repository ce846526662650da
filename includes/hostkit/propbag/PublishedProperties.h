// Every property the controller item publishes, once: the accessor's tag (its
// value, type and shape), the accessor's name for it, the name people read and
// the value's unit. The item's current tags, qxhost's names and the tests are
// derived from this table; adding a property is one row here.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <type_traits>

#include "hostapi/HostTypes.h"
#include "hostapi/ItqSysPropertyBag.h"
#include "includes/hostkit/propbag/BagTag.h"
#include "includes/hostkit/propbag/ControllerPropertyBagAccessor.h"
#include "includes/hostkit/propbag/SystemAPIPropertyBagAccessor.h"

namespace hostkit {

struct PublishedProperty {
  ULONG tag;             // the tag, or the base of a list
  const char* constant;  // the accessor's name for the tag
  const char* name;      // what a person reads
  ULONG type;            // the bag's type code (kPropTypeBool ...)
  TagShape shape;
  const char* unit;  // null: the value has no unit
  bool current;      // answered as published and current by the item
};

namespace detail {

template <class T>
constexpr ULONG TypeCodeOf() {
  if constexpr (std::is_same_v<T, bool>) return kPropTypeBool;
  if constexpr (std::is_same_v<T, std::int32_t>) return kPropTypeInt;
  if constexpr (std::is_same_v<T, std::uint32_t>) return kPropTypeUInt;
  if constexpr (std::is_same_v<T, double>) return kPropTypeDouble;
  if constexpr (std::is_same_v<T, GUID>) return kPropTypeGuid;
  if constexpr (std::is_same_v<T, std::string>) return kPropTypeString;
  return 0;
}

template <class T, TagShape Shape>
constexpr PublishedProperty Row(BagTag<T, Shape> tag, const char* constant, const char* name, const char* unit,
                                bool current) {
  static_assert(TypeCodeOf<T>() != 0, "a type the bag stores");
  return {tag.base, constant, name, TypeCodeOf<T>(), Shape, unit, current};
}

}  // namespace detail

// The accessor's constant, spelled once: its tag, type and shape come with it.
#define QX_PUBLISHED(accessor, constant, name, unit, current) \
  ::hostkit::detail::Row(accessor::constant, #constant, name, unit, current)

inline constexpr PublishedProperty kPublishedProperties[] = {
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kTag01001000, "host constant 0x01001000", nullptr, true),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kTag01002000, "host constant 0x01002000", nullptr, true),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kTag01003000, "host constant 0x01003000", nullptr, true),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kManufacturerName, "manufacturer", nullptr, true),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kTag01005000, "host constant 0x01005000", nullptr, true),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kModelName, "model name", nullptr, true),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kSerialNumber, "serial number", nullptr, true),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kTag01008000, "host constant 0x01008000", nullptr, true),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kTag0101C000, "host constant 0x0101C000", nullptr, true),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kItemName, "item name", nullptr, true),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kTag01022000, "host constant GUID list", nullptr, true),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kTag01024000, "host constant 0x01024000", nullptr, false),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kTag0102A000, "host constant 0x0102A000", nullptr, true),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kSensorReading, "sensor reading", nullptr, true),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kFirmwareVersion, "firmware version", nullptr, true),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kTag01037000, "host constant 0x01037000", nullptr, false),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kTag01038000, "host constant 0x01038000", nullptr, true),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kTag01039000, "host constant list count", nullptr, true),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kTag0103A000, "host constant list", nullptr, true),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kTag0103C000, "host text 0x0103C000", nullptr, true),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kTag0103D000, "host text 0x0103D000", nullptr, true),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kFirmwareFileSupported, "firmware files accepted", nullptr, true),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kFirmwareFilePattern, "firmware file pattern", nullptr, true),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kFurtherFilePatternCount, "further file pattern count", nullptr, true),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kSensorCount, "sensor count", nullptr, true),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kSensorName, "sensor name", nullptr, true),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kSensorValue2, "sensor value 2", nullptr, false),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kSensorValue3, "sensor value 3", nullptr, false),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kHardwareRevision, "hardware revision", nullptr, true),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kTag01086000, "host constant 0x01086000", nullptr, true),
    QX_PUBLISHED(SystemAPIPropertyBagAccessor, kSensorState, "sensor state", nullptr, true),
    QX_PUBLISHED(ControllerPropertyBagAccessor, kOptionalTextA, "optional text A", nullptr, true),
    QX_PUBLISHED(ControllerPropertyBagAccessor, kOptionalTextB, "optional text B", nullptr, true),
    QX_PUBLISHED(ControllerPropertyBagAccessor, kOptionalNumberText, "optional number text", nullptr, true),
    QX_PUBLISHED(ControllerPropertyBagAccessor, kRecordCount, "record count", nullptr, true),
    QX_PUBLISHED(ControllerPropertyBagAccessor, kRecordText3, "record text 3", nullptr, true),
    QX_PUBLISHED(ControllerPropertyBagAccessor, kRecordText1, "record text 1", nullptr, true),
    QX_PUBLISHED(ControllerPropertyBagAccessor, kRecordText2, "record text 2", nullptr, true),
    QX_PUBLISHED(ControllerPropertyBagAccessor, kRecordText4, "record text 4", nullptr, true),
    // The driver gives the size in units of 1024, which the item multiplies out.
    QX_PUBLISHED(ControllerPropertyBagAccessor, kRecordSize, "record size", "bytes", true),
    QX_PUBLISHED(ControllerPropertyBagAccessor, kRecordTotal, "record total", nullptr, true),
    QX_PUBLISHED(ControllerPropertyBagAccessor, kRecordUsed, "record used", nullptr, true),
    QX_PUBLISHED(ControllerPropertyBagAccessor, kRecordFree, "record free", nullptr, true),
    QX_PUBLISHED(ControllerPropertyBagAccessor, kControllerState, "controller state", nullptr, true),
};

#undef QX_PUBLISHED

// The row of a tag or list base; null for a tag the item does not publish.
constexpr const PublishedProperty* FindPublishedProperty(ULONG tag) {
  for (const PublishedProperty& row : kPublishedProperties) {
    if (row.tag == tag) return &row;
  }
  return nullptr;
}

// The tags answered as current, in the table's order.
constexpr std::size_t CountCurrentTags() {
  std::size_t count = 0;
  for (const PublishedProperty& row : kPublishedProperties) count += row.current ? 1 : 0;
  return count;
}
constexpr std::array<ULONG, CountCurrentTags()> CurrentTags() {
  std::array<ULONG, CountCurrentTags()> tags{};
  std::size_t next = 0;
  for (const PublishedProperty& row : kPublishedProperties) {
    if (row.current) tags[next++] = row.tag;
  }
  return tags;
}

}  // namespace hostkit
