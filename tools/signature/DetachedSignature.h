// A detached signature file: an untrusted comment line; the base64 of the
// algorithm, the key id and the 64-byte signature; the "trusted comment: "
// line; and the base64 of the global signature over signature and comment.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/signature/KeyId.h"

namespace qxsignature {

constexpr std::size_t kMaxTrustedComment = 8192;
constexpr std::size_t kMaxSignatureFile = 16384;

struct DetachedSignature {
  // "Ed" signs the file's bytes; "ED" signs their BLAKE2b-512 hash.
  enum class Form { kLegacy, kPrehashed };
  Form form = Form::kPrehashed;
  KeyId keyId{};
  std::array<std::uint8_t, 64> signature{};
  std::string trustedComment;
  std::array<std::uint8_t, 64> globalSignature{};
};

// Raises SignatureFormatError saying what is wrong.
DetachedSignature ParseDetachedSignature(std::string_view text);

}  // namespace qxsignature
