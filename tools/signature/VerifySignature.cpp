#include "tools/signature/VerifySignature.h"

#include <sodium.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/signature/DetachedSignature.h"
#include "tools/signature/SignatureFormatError.h"

namespace qxsignature {
namespace {

SignatureVerdict Refused(SignatureState state, std::string keyId, std::string reason) {
  SignatureVerdict verdict;
  verdict.state = state;
  verdict.keyId = std::move(keyId);
  verdict.reason = std::move(reason);
  return verdict;
}

bool SignedBy(const PublicKey& key, const std::array<std::uint8_t, 64>& signature, const std::uint8_t* data,
              std::size_t size) {
  return crypto_sign_verify_detached(signature.data(), data, size, key.key.data()) == 0;
}

bool FileSignedBy(const PublicKey& key, const DetachedSignature& parsed, const std::uint8_t* data,
                  std::size_t size) {
  if (parsed.form == DetachedSignature::Form::kLegacy) return SignedBy(key, parsed.signature, data, size);
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
  if (crypto_generichash(hash.data(), hash.size(), data, size, nullptr, 0) != 0)
    throw std::runtime_error("BLAKE2b failed");
  return SignedBy(key, parsed.signature, hash.data(), hash.size());
}

bool CommentSignedBy(const PublicKey& key, const DetachedSignature& parsed) {
  std::vector<std::uint8_t> signedPart(parsed.signature.begin(), parsed.signature.end());
  signedPart.insert(signedPart.end(), parsed.trustedComment.begin(), parsed.trustedComment.end());
  return SignedBy(key, parsed.globalSignature, signedPart.data(), signedPart.size());
}

}  // namespace

SignatureVerdict VerifySignature(const std::uint8_t* data, std::size_t size,
                                 const std::optional<std::string_view>& signatureText, const TrustedKeys& keys) {
  if (keys.empty()) return Refused(SignatureState::kNotChecked, "", "no trusted key is installed");
  if (!signatureText) return Refused(SignatureState::kNoSignature, "", "the file has no signature");
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot be initialised");
  static const std::uint8_t kNothing = 0;
  if (data == nullptr) data = &kNothing;  // an empty file has no buffer

  DetachedSignature parsed;
  try {
    parsed = ParseDetachedSignature(*signatureText);
  } catch (const SignatureFormatError& error) {
    return Refused(SignatureState::kMalformed, "", error.what());
  }
  std::string keyId = KeyIdText(parsed.keyId);
  const PublicKey* key = keys.Find(parsed.keyId);
  if (key == nullptr)
    return Refused(SignatureState::kUntrustedKey, keyId, "signed by key " + keyId + ", which is not trusted");
  if (!FileSignedBy(*key, parsed, data, size))
    return Refused(SignatureState::kBadSignature, keyId, "the signature by key " + keyId + " does not match the file");
  if (!CommentSignedBy(*key, parsed)) {
    return Refused(SignatureState::kTrustedCommentTampered, keyId,
                   "the trusted comment was changed after key " + keyId + " signed it");
  }
  SignatureVerdict verdict;
  verdict.state = SignatureState::kVerified;
  verdict.keyId = std::move(keyId);
  verdict.trustedComment = std::move(parsed.trustedComment);
  return verdict;
}

}  // namespace qxsignature
