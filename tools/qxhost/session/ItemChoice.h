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

// Whether the loader finds the controller driver; why not in `loaderText`.
bool ControllerDriverFound(std::string& loaderText);

// Raises the "no items" failure, with advice that tells a driver the loader
// cannot find from one that finds no controller.
[[noreturn]] void ThrowNoItems();

}  // namespace qxhost
