// Continuation keys: "Msg Line1", "Msg Line2", ... read as one key "Msg"
// whose value is their values joined in file order.
#pragma once

#include <vector>

#include "settings/IniHandle.h"

namespace qxini {

void JoinContinuationKeys(std::vector<IniEntry>& entries);

}  // namespace qxini
