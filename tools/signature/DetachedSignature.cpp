/*
 * Takes a detached signature file apart into its fields; it checks the form only and verifies no
 * signature. Size and line limits come first, then the second line is decoded and cut into
 * algorithm, key id and signature, and last come the trusted comment and the global signature. Any
 * departure from the form raises SignatureFormatError, so a caller never gets a half-filled
 * result.
 */
#include "tools/signature/DetachedSignature.h"

#include <cstring>
#include <vector>

#include "tools/signature/SignatureFormatError.h"
#include "tools/signature/SignatureText.h"

namespace qxsignature {
namespace {

constexpr std::string_view kTrustedCommentPrefix = "trusted comment: ";

DetachedSignature::Form FormOf(const std::uint8_t* algorithm) {
  if (algorithm[0] == 'E' && algorithm[1] == 'd') return DetachedSignature::Form::kLegacy;
  if (algorithm[0] == 'E' && algorithm[1] == 'D') return DetachedSignature::Form::kPrehashed;
  throw SignatureFormatError("the signature's algorithm is neither Ed nor ED");
}

}  // namespace

DetachedSignature ParseDetachedSignature(std::string_view text) {
  if (text.size() > kMaxSignatureFile) throw SignatureFormatError("the signature file is longer than 16384 bytes");
  // The limit is 17 + 8192 = 8209 bytes for each line, sized for the trusted comment on the third;
  // the untrusted comment needs its own tighter check below.
  const std::vector<std::string_view> lines =
      SplitLines(text, 4, kTrustedCommentPrefix.size() + kMaxTrustedComment, "the signature file");
  if (lines.size() != 4) throw SignatureFormatError("the signature file does not have its four lines");
  if (lines[0].size() > kMaxUntrustedComment)
    throw SignatureFormatError("the signature file's untrusted comment is longer than 1024 bytes");
  RequireUntrustedComment(lines[0], "the signature file");

  DetachedSignature parsed;
  // 74 bytes: the algorithm at offset 0, the key id at 2 and the signature at 10.
  std::uint8_t blob[2 + 8 + 64];
  DecodeBase64(lines[1], blob, sizeof blob, "the signature line");
  parsed.form = FormOf(blob);
  std::memcpy(parsed.keyId.data(), blob + 2, parsed.keyId.size());
  std::memcpy(parsed.signature.data(), blob + 2 + parsed.keyId.size(), parsed.signature.size());

  if (lines[2].substr(0, kTrustedCommentPrefix.size()) != kTrustedCommentPrefix)
    throw SignatureFormatError("the third line does not begin with \"trusted comment: \"");
  // Copied, because the lines are only views into the caller's text.
  parsed.trustedComment = std::string(lines[2].substr(kTrustedCommentPrefix.size()));
  DecodeBase64(lines[3], parsed.globalSignature.data(), parsed.globalSignature.size(), "the global signature line");
  return parsed;
}

}  // namespace qxsignature
