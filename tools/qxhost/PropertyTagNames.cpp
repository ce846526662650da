/*
 * Finds a property tag's readable name by searching a fixed table from top to bottom.
 */
#include "tools/qxhost/PropertyTagNames.h"

#include <iterator>

namespace qxhost {

namespace {

// The last column marks list tags, whose elements sit at base plus index.
constexpr TagName kNames[] = {
    {0x01004000, "manufacturer", false},
    {0x01006000, "model name", false},
    {0x0101D000, "item name", true},
    {0x0102E000, "sensor reading", true},
    {0x0102F000, "firmware version", false},
    {0x0104A000, "firmware files accepted", false},
    {0x0104B000, "firmware file pattern", false},
    {0x0104C000, "further file pattern count", false},
    {0x0104D000, "further file pattern", true},
    {0x01064000, "sensor count", false},
    {0x01065000, "sensor name", true},
    {0x01089000, "sensor state", true},
    {0x1C00A000, "record count", false},
    {0x1C00F000, "record size", true},
};

}  // namespace

const TagName* FindTagName(std::uint32_t base) {
  for (const TagName& row : kNames) {
    // Matches the base exactly: 0x01065000 is found, but its element 0x01065002 is not. The
    // returned row is static and stays valid.
    if (row.base == base) return &row;
  }
  return nullptr;
}

}  // namespace qxhost
