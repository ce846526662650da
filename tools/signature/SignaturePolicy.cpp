/*
 * Decides from the verdict's state whether an update may go on.
 */
#include "tools/signature/SignaturePolicy.h"

namespace qxsignature {

bool SignatureAllowsUpdate(SignatureState state, bool allowUnsigned) {
  switch (state) {
    case SignatureState::kVerified:
    case SignatureState::kNotChecked: return true;
    // The one state where allowUnsigned counts; it cannot let a malformed or failing signature
    // pass.
    case SignatureState::kNoSignature: return allowUnsigned;
    case SignatureState::kMalformed:
    case SignatureState::kUntrustedKey:
    case SignatureState::kBadSignature:
    case SignatureState::kTrustedCommentTampered: return false;
  }
  // Reached only by a value outside the enumeration, which is refused.
  return false;
}

}  // namespace qxsignature
