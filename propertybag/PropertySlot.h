// One stored property, kept inside its map node: the value with its type, a
// string in the memory of the bag that holds it.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <string>
#include <utility>
#include <variant>

#include "hostapi/HostTypes.h"
#include "hostapi/ItqSysPropertyBag.h"

using PropertyText = std::pmr::wstring;
// A string property that holds the null string, which differs from "".
struct NullText {};

class PropertySlot {
 public:
  using Value = std::variant<bool, int, unsigned int, double, _GUID, PropertyText, NullText, tqSysAttrTimestampUTC>;
  // A map of slots hands its memory to each slot it copies in, so a whole map copies
  // node by node into one bag's memory.
  using allocator_type = std::pmr::polymorphic_allocator<std::byte>;

  template <class T, class... Args>
  explicit PropertySlot(std::in_place_type_t<T> type, Args&&... args) : value(type, std::forward<Args>(args)...) {}
  // Raises std::bad_alloc.
  PropertySlot(const PropertySlot& other, const allocator_type& memory) : value(CopyOf(other.value, memory)) {}
  PropertySlot(PropertySlot&& other) noexcept = default;
  // A slot keeps the memory its text was made in.
  PropertySlot(PropertySlot&& other, const allocator_type&) noexcept : value(std::move(other.value)) {}
  PropertySlot& operator=(PropertySlot&& other) = default;
  PropertySlot(const PropertySlot&) = delete;
  PropertySlot& operator=(const PropertySlot&) = delete;

  Value value;

 private:
  static Value CopyOf(const Value& value, const allocator_type& memory) {
    if (const auto* text = std::get_if<PropertyText>(&value)) {
      return Value(std::in_place_type<PropertyText>, *text, PropertyText::allocator_type(memory.resource()));
    }
    return value;  // the other alternatives own nothing
  }
};

// The host's type code of each alternative, in the variant's order.
inline constexpr ULONG kSlotTypeCodes[] = {kPropTypeBool, kPropTypeInt,    kPropTypeUInt,   kPropTypeDouble,
                                           kPropTypeGuid, kPropTypeString, kPropTypeString, kPropTypeTimestamp};
static_assert(std::size(kSlotTypeCodes) == std::variant_size_v<PropertySlot::Value>, "a type code per alternative");

inline ULONG TypeOf(const PropertySlot& slot) noexcept { return kSlotTypeCodes[slot.value.index()]; }

// Heap bytes a copy of `slot` needs beyond its map node.
inline std::size_t ExtraBytesOf(const PropertySlot& slot) noexcept {
  const auto* text = std::get_if<PropertyText>(&slot.value);
  // A text short enough for the string's own buffer needs none.
  if (text == nullptr || text->size() < 16 / sizeof(wchar_t)) return 0;
  return (text->size() + 1) * sizeof(wchar_t);
}
