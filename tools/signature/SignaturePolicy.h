// Which verdicts let an update go on: the one rule that update and check share.
#pragma once

#include "tools/signature/SignatureVerdict.h"

namespace qxsignature {

// A verified file, or any file on a machine that trusts no key; a file without
// a signature only when the operator allowed unsigned files. Never a file
// whose signature is there but does not hold.
bool SignatureAllowsUpdate(SignatureState state, bool allowUnsigned);

}  // namespace qxsignature
