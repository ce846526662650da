// What to tell a person whose firmware update the plug-in refused: the general
// sentence of an HRESULT says what it means, these say what to do at this step.
#pragma once

#include <string>

#include "hostapi/HostTypes.h"

namespace qxhost {

enum class UpdateStep { Begin, Update };

// The sentence for a refusal at `step`; empty where the HRESULT's own sentence fits.
std::string UpdateRefusalSentence(UpdateStep step, HRESULT hr);

}  // namespace qxhost
