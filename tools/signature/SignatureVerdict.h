// What the signature check concluded about one file, in the words the tools
// print and record.
#pragma once

#include <string>

namespace qxsignature {

enum class SignatureState {
  kVerified,
  kNotChecked,               // the machine trusts no key
  kNoSignature,
  kMalformed,                // the signature file cannot be read as one
  kUntrustedKey,
  kBadSignature,             // the file's bytes are not what was signed
  kTrustedCommentTampered,   // the global signature fails
};

// "verified", "not checked", "no signature", "malformed signature",
// "untrusted key", "bad signature", "trusted comment tampered".
const char* SignatureStateName(SignatureState state);

struct SignatureVerdict {
  SignatureState state = SignatureState::kNotChecked;
  // Set once the signature file could be read: the id it names.
  std::string keyId;
  // Set only when verified: until then nothing vouches for it.
  std::string trustedComment;
  // Why, in one line, for anything but a verified file.
  std::string reason;

  bool verified() const { return state == SignatureState::kVerified; }
};

}  // namespace qxsignature
