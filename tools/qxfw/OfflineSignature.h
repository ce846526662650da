// qxfw inspect --key: the file's detached signature judged against one public
// key the operator names, offline, as qxhost would judge it with that key trusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/signature/SignatureVerdict.h"

namespace qxfwtool {

// `signaturePath` empty: file + ".minisig", where a missing one is "no
// signature"; a named one must exist. Raises ToolError(kFileError) when the key
// or the signature file cannot be read, or the key file holds no key.
qxsignature::SignatureVerdict InspectSignature(const std::uint8_t* data, std::size_t size, const std::string& file,
                                               const std::string& keyPath, const std::string& signaturePath);

}  // namespace qxfwtool
