// The check of a file's bytes against its detached signature and the keys the
// machine trusts. Give it the bytes the plug-in will receive (the sealed copy),
// not the file again, so what was checked is what is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "tools/signature/SignatureVerdict.h"
#include "tools/signature/TrustedKeys.h"

namespace qxsignature {

// signatureText: the signature file's contents, or nullopt when there is none.
// With no trusted key the verdict is "not checked", whatever the signature.
SignatureVerdict VerifySignature(const std::uint8_t* data, std::size_t size,
                                 const std::optional<std::string_view>& signatureText, const TrustedKeys& keys);

}  // namespace qxsignature
