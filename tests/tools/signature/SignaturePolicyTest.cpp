// Only a missing signature may be let through by the operator, never one that fails.
#include <gtest/gtest.h>

#include <string>

#include "tools/signature/SignaturePolicy.h"

namespace {

using qxsignature::SignatureState;

TEST(SignaturePolicy, AllowingUnsignedFilesNeverLetsABadSignatureThrough) {
  // The two flags are the answers without and with the operator's permission for unsigned files.
  // They differ in the kNoSignature row alone. kNotChecked passes either way, and the four states
  // of a signature that failed pass neither way.
  struct Case {
    SignatureState state;
    const char* name;
    bool allowed;
    bool allowedWhenUnsignedAllowed;
  } const cases[] = {
      {SignatureState::kVerified, "verified", true, true},
      {SignatureState::kNotChecked, "not checked", true, true},
      {SignatureState::kNoSignature, "no signature", false, true},
      {SignatureState::kMalformed, "malformed signature", false, false},
      {SignatureState::kUntrustedKey, "untrusted key", false, false},
      {SignatureState::kBadSignature, "bad signature", false, false},
      {SignatureState::kTrustedCommentTampered, "trusted comment tampered", false, false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // The name is wrapped in std::string so that the texts are compared, not two pointers.
    EXPECT_EQ(std::string(qxsignature::SignatureStateName(row.state)), row.name);
    EXPECT_EQ(qxsignature::SignatureAllowsUpdate(row.state, false), row.allowed);
    EXPECT_EQ(qxsignature::SignatureAllowsUpdate(row.state, true), row.allowedWhenUnsignedAllowed);
  }
}

}  // namespace
