// Names, and units where a value has one, of the property tags the item publishes;
// any other tag is shown by number only.
#pragma once

#include <cstdint>

namespace qxhost {

struct TagName {
  std::uint32_t base;  // the tag, or the base of a list tag
  const char* name;
  bool list;         // elements live at base + index
  const char* unit;  // null: the value has no unit
};

// The entry for a tag's base, or null when its meaning is not known.
const TagName* FindTagName(std::uint32_t base);

}  // namespace qxhost
