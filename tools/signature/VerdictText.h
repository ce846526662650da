// A verdict as the tools print and record it, the same in qxhost and qxfw.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "tools/signature/SignatureVerdict.h"

namespace qxsignature {

// {"verdict", "key_id", "trusted_comment", "reason"}: the comment as its bytes,
// which a JSON writer must replace where they are no UTF-8.
nlohmann::json VerdictJson(const SignatureVerdict& verdict);

// "verified, key 8A3C…, "comment"": the comment escaped to one printable line.
std::string VerdictLine(const SignatureVerdict& verdict);

}  // namespace qxsignature
