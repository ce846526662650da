/*
 * Parses a public key file's text into key id and key, raising SignatureFormatError at the first
 * rule it breaks.
 */
#include "tools/signature/PublicKey.h"

#include <cstring>
#include <vector>

#include "tools/signature/SignatureFormatError.h"
#include "tools/signature/SignatureText.h"

namespace qxsignature {

PublicKey ParsePublicKey(std::string_view text) {
  if (text.size() > kMaxPublicKeyFile) throw SignatureFormatError("the key file is longer than 4096 bytes");
  // One limit serves both lines, as the key line needs just 56 characters for its 42 bytes.
  const std::vector<std::string_view> lines = SplitLines(text, 2, kMaxUntrustedComment, "the key file");
  if (lines.size() != 2) throw SignatureFormatError("the key file does not have a comment line and a key line");
  RequireUntrustedComment(lines[0], "the key file");

  std::uint8_t blob[2 + 8 + 32];
  DecodeBase64(lines[1], blob, sizeof blob, "the key line");
  // A key file has the one spelling "Ed"; the "ED" that a signature may carry is refused here.
  if (blob[0] != 'E' || blob[1] != 'd') throw SignatureFormatError("the key is not an Ed25519 key");
  PublicKey key;
  // The id starts at offset 2 and the key at offset 10.
  std::memcpy(key.id.data(), blob + 2, key.id.size());
  std::memcpy(key.key.data(), blob + 2 + key.id.size(), key.key.size());
  return key;
}

}  // namespace qxsignature
