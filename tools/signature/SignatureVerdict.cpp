/*
 * Gives each signature state its fixed wording.
 */
#include "tools/signature/SignatureVerdict.h"

namespace qxsignature {

const char* SignatureStateName(SignatureState state) {
  // VerdictJson and VerdictLine both emit these words, so a changed word changes both outputs.
  switch (state) {
    case SignatureState::kVerified: return "verified";
    case SignatureState::kNotChecked: return "not checked";
    case SignatureState::kNoSignature: return "no signature";
    case SignatureState::kMalformed: return "malformed signature";
    case SignatureState::kUntrustedKey: return "untrusted key";
    case SignatureState::kBadSignature: return "bad signature";
    case SignatureState::kTrustedCommentTampered: return "trusted comment tampered";
  }
  // Only a value outside the enumeration gets here; the result is never null.
  return "unknown";
}

}  // namespace qxsignature
