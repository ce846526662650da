#include "tools/qxhost/properties/PropertyTagNames.h"

#include <iterator>

namespace qxhost {

namespace {

// Every tag the controller item publishes. Where the system states what a tag
// means the name says it; for constants and driver values whose meaning it does
// not state, a plain name says what the value is and which driver attribute it
// comes from, which serves better than no name.
constexpr TagName kNames[] = {
    {0x01001000, "host constant 0x01001000", false, nullptr},
    {0x01002000, "host constant 0x01002000", false, nullptr},
    {0x01003000, "host constant 0x01003000", false, nullptr},
    {0x01004000, "manufacturer", false, nullptr},
    {0x01005000, "host constant 0x01005000", false, nullptr},
    {0x01006000, "model name", false, nullptr},
    {0x01007000, "driver text 0x10000200", false, nullptr},
    {0x01008000, "host constant 0x01008000", false, nullptr},
    {0x0101C000, "host constant 0x0101C000", false, nullptr},
    {0x0101D000, "item name", true, nullptr},
    {0x01022000, "host constant GUID list", true, nullptr},
    {0x01024000, "host constant 0x01024000", false, nullptr},
    {0x0102A000, "host constant 0x0102A000", false, nullptr},
    {0x0102E000, "sensor reading", true, nullptr},
    {0x0102F000, "firmware version", false, nullptr},
    {0x01037000, "host constant 0x01037000", false, nullptr},
    {0x01038000, "host constant 0x01038000", false, nullptr},
    {0x01039000, "host constant list count", false, nullptr},
    {0x0103A000, "host constant list", true, nullptr},
    {0x0103C000, "host text 0x0103C000", false, nullptr},
    {0x0103D000, "host text 0x0103D000", false, nullptr},
    {0x0104A000, "firmware files accepted", false, nullptr},
    {0x0104B000, "firmware file pattern", false, nullptr},
    {0x0104C000, "further file pattern count", false, nullptr},
    {0x0104D000, "further file pattern", true, nullptr},
    {0x01064000, "sensor count", false, nullptr},
    {0x01065000, "sensor name", true, nullptr},
    {0x01066000, "sensor further value 1", true, nullptr},
    {0x01067000, "sensor further value 2", true, nullptr},
    {0x01075000, "driver text 0x10000300", false, nullptr},
    {0x01086000, "host constant 0x01086000", false, nullptr},
    {0x01089000, "sensor state", true, nullptr},
    {0x1C000000, "driver text 0x10006400", false, nullptr},
    {0x1C001000, "driver text 0x10006500", false, nullptr},
    {0x1C002000, "driver number 0x20006600", false, nullptr},
    {0x1C00A000, "record count", false, nullptr},
    {0x1C00B000, "record text 0x1000CF00", true, nullptr},
    {0x1C00C000, "record text 0x1000CC00", true, nullptr},
    {0x1C00D000, "record text 0x1000CD00", true, nullptr},
    {0x1C00E000, "record text 0x1000CE00", true, nullptr},
    // The driver gives the size in units of 1024, which the item multiplies out.
    {0x1C00F000, "record size", true, "bytes"},
    {0x1C014000, "driver number 0x2000C800", false, nullptr},
    {0x1C015000, "driver number 0x2000C900", false, nullptr},
    {0x1C016000, "driver number 0x2000CA00", false, nullptr},
    {0x1C017000, "driver reading 0x20051400", false, nullptr},
};

}  // namespace

const TagName* FindTagName(std::uint32_t base) {
  for (const TagName& row : kNames) {
    if (row.base == base) return &row;
  }
  return nullptr;
}

}  // namespace qxhost
