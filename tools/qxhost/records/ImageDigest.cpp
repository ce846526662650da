/*
 * Hashes a buffer in one call with libsodium and returns the digest as hex text.
 */
#include "tools/qxhost/records/ImageDigest.h"

#include <sodium.h>

#include <stdexcept>

namespace qxhost {

std::string Sha256Hex(const std::uint8_t* bytes, std::size_t size) {
  // A repeated call returns 1, so only a negative result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot be initialised");
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, bytes, size);
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

}  // namespace qxhost
