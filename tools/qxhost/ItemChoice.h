// The items the expert reports, and which one a command works on.
#pragma once

#include <string>
#include <vector>

#include "hostapi/ItqSysExpert.h"

namespace qxhost {

// The item names in the enumerator's order; none when the expert has no items.
std::vector<std::string> QueryItemNames(ItqSysExpert* expert);

// `requested` when given; otherwise the only item. Raises HostFailure: item not
// found when there are none, a usage error when there are several.
std::string ChooseItem(ItqSysExpert* expert, const std::string& requested);

// The sentence for "no items": where the controller usually went missing.
extern const char kNoItemsSentence[];

}  // namespace qxhost
