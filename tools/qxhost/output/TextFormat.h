// How qxhost writes numbers, GUIDs, doubles and timestamps, the same in text and JSON.
#pragma once

#include <cstdint>
#include <string>

#include "hostapi/HostTypes.h"
#include "hostapi/ItqSysPropertyBag.h"

namespace qxhost {

// "0x80004005"
std::string HexOf(HRESULT hr);
// "0x" and eight upper-case hex digits
std::string HexTag(std::uint32_t tag);
// "{57E08BAA-E6F6-4546-A2F3-5193FEF2E1E9}"
std::string GuidText(const GUID& guid);
// Shortest text that reads back to the same value; "NaN", "Infinity", "-Infinity".
std::string DoubleText(double value);
// "2024-05-01T12:00:00.5Z" (UTC); all zero is "none".
std::string TimestampText(const tqSysAttrTimestampUTC& stamp);

}  // namespace qxhost
