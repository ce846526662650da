/*
 * Renders a verdict as a JSON object and as one line of text, such as "bad signature, key 1A2B".
 */
#include "tools/signature/VerdictText.h"

#include "tools/signature/PrintableText.h"

namespace qxsignature {

nlohmann::json VerdictJson(const SignatureVerdict& verdict) {
  // All four keys are present in every state; fields that were not set appear as empty strings.
  return {{"verdict", SignatureStateName(verdict.state)},
          {"key_id", verdict.keyId},
          {"trusted_comment", verdict.trustedComment},
          {"reason", verdict.reason}};
}

std::string VerdictLine(const SignatureVerdict& verdict) {
  std::string line = SignatureStateName(verdict.state);
  if (!verdict.keyId.empty()) line += ", key " + verdict.keyId;
  // Escaped, because the comment may hold control characters such as a carriage return, shown here
  // as \x0D.
  if (verdict.verified()) line += ", \"" + PrintableText(verdict.trustedComment) + "\"";
  return line;
}

}  // namespace qxsignature
