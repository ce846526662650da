// A public key file as the signing tool writes it: an untrusted comment line,
// then the base64 of "Ed", the key id and the 32-byte Ed25519 key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/signature/KeyId.h"

namespace qxsignature {

constexpr std::size_t kMaxPublicKeyFile = 4096;

struct PublicKey {
  KeyId id{};
  std::array<std::uint8_t, 32> key{};
};

// Raises SignatureFormatError saying what is wrong.
PublicKey ParsePublicKey(std::string_view text);

}  // namespace qxsignature
