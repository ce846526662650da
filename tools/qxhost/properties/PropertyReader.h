// Reads properties out of a property bag handed over by the plug-in.
#pragma once

#include <cstdint>
#include <vector>

#include "hostapi/ItqSysPropertyBag.h"
#include "tools/qxhost/properties/Property.h"

namespace qxhost {

// Every property of the bag, in tag order. Raises HostFailure when the bag fails.
std::vector<Property> ReadAllProperties(ItqSysPropertyBag4* bag);
// The property under exactly this tag. Raises HostFailure when it is absent or unreadable.
Property ReadProperty(ItqSysPropertyBag4* bag, std::uint32_t tag);

}  // namespace qxhost
