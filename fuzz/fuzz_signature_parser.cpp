// Key files and detached signature files of hostile make: each input is read as
// both, then checked against one fixed trusted key over a fixed payload, so the
// seeds (signed with that key) reach every verdict. Whatever parses keeps its
// bounds; only a signature that really verifies is called verified. The input
// escaped as a trusted comment is shown is one line of printable text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/signature/DetachedSignature.h"
#include "tools/signature/PrintableText.h"
#include "tools/signature/PublicKey.h"
#include "tools/signature/SignatureFormatError.h"
#include "tools/signature/VerifySignature.h"

namespace {

constexpr std::size_t kMaxInput = 1U << 15;
constexpr std::string_view kSeedKey =
    "untrusted comment: minisign public key 3EB98655D2EAE5E0\n"
    "RWTg5erSVYa5PlYbq5cZzqytIlo3U7khw8CQiymRw/xIwvqFuTdF0Yvz\n";
constexpr std::string_view kPayload = "fuzz payload\n";

void Require(bool condition) {
  if (!condition) std::abort();
}

const qxsignature::TrustedKeys& SeedKeys() {
  static const qxsignature::TrustedKeys keys({qxsignature::ParsePublicKey(kSeedKey)});
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const qxsignature::PublicKey key = qxsignature::ParsePublicKey(text);
    const std::string id = qxsignature::KeyIdText(key.id);
    Require(!id.empty() && id.size() <= 16 && (id.size() == 1 || id.front() != '0'));
  } catch (const qxsignature::SignatureFormatError&) {
  }
  bool parsed = false;
  try {
    const qxsignature::DetachedSignature signature = qxsignature::ParseDetachedSignature(text);
    Require(signature.trustedComment.size() <= qxsignature::kMaxTrustedComment);
    Require(signature.trustedComment.find('\n') == std::string::npos);
    parsed = true;
  } catch (const qxsignature::SignatureFormatError&) {
  }

  const auto* payload = reinterpret_cast<const std::uint8_t*>(kPayload.data());
  const qxsignature::SignatureVerdict verdict =
      qxsignature::VerifySignature(payload, kPayload.size(), text, SeedKeys());
  Require((verdict.state == qxsignature::SignatureState::kMalformed) == !parsed);
  Require(verdict.verified() == verdict.reason.empty());
  if (verdict.verified()) Require(verdict.keyId == "3EB98655D2EAE5E0");

  const std::string shown = qxsignature::PrintableText(text);
  Require(shown.size() >= size && shown.size() <= 4 * size);
  for (const char c : shown) Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  return 0;
}
