// Names of the property tags whose meaning is known; the rest are shown by number only.
#pragma once

#include <cstdint>

namespace qxhost {

struct TagName {
  std::uint32_t base;  // the tag, or the base of a list tag
  const char* name;
  bool list;  // elements live at base + index
};

// The entry for a tag's base, or null when its meaning is not known.
const TagName* FindTagName(std::uint32_t base);

}  // namespace qxhost
