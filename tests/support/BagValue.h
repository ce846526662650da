// A property bag read back as the host reads it, for tests of the item in
// process and of the plug-in loaded with dlopen alike.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hostapi/ItqSysPropertyBag.h"

namespace qxtest {

// A property's type code and its value as text: bool true/false, integers in
// decimal, doubles with %.17g, GUIDs in registry form ({XXXXXXXX-...}).
struct BagValue {
  ULONG type = 0;
  std::wstring text;
  bool operator==(const BagValue& other) const { return type == other.type && text == other.text; }
};

// nullopt when the bag has no such tag. A read that fails, or a type the host
// does not know, is a test failure, and its text says so.
std::optional<BagValue> ReadValue(ItqSysPropertyBag* bag, ULONG tag);
// The bag's tags in enumeration order; a failed enumeration is a test failure.
std::vector<ULONG> TagsOf(ItqSysPropertyBag* bag);

}  // namespace qxtest
