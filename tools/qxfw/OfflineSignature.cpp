/*
 * Judges a file's bytes against a single public key. The key is read and parsed first, so a bad
 * key ends the work before the signature is looked at; then the signature text and the key go to
 * VerifySignature, whose verdict is returned as it stands. Unreadable files and an unparsable key
 * leave as ToolError, never as a verdict.
 */
#include "tools/qxfw/OfflineSignature.h"

#include <optional>
#include <vector>

#include "tools/common/RegularFile.h"
#include "tools/qxfw/ToolError.h"
#include "tools/signature/PublicKey.h"
#include "tools/signature/SignatureFile.h"
#include "tools/signature/SignatureFormatError.h"
#include "tools/signature/TrustedKeys.h"
#include "tools/signature/VerifySignature.h"

namespace qxfwtool {

namespace {

// Both are short texts anyone may have put there: read without following or blocking.
std::optional<std::string> ReadShortFile(const std::string& path) {
  try {
    return qxsignature::ReadSignatureFile(path);
  } catch (const qxtools::FileRefused& refused) {
    throw ToolError(qxtools::ExitCode::kFileError, refused.what());
  }
}

qxsignature::PublicKey ReadKey(const std::string& path) {
  const std::optional<std::string> text = ReadShortFile(path);
  // A missing file comes back as an empty optional, not as an exception, so each caller decides
  // what absence means; a key is required.
  if (!text) throw ToolError(qxtools::ExitCode::kFileError, "--key " + path + ": no such file");
  try {
    return qxsignature::ParsePublicKey(*text);
  } catch (const qxsignature::SignatureFormatError& error) {
    throw ToolError(qxtools::ExitCode::kFileError, "--key " + path + " is no public key: " + error.what());
  }
}

}  // namespace

qxsignature::SignatureVerdict InspectSignature(const std::uint8_t* data, std::size_t size, const std::string& file,
                                               const std::string& keyPath, const std::string& signaturePath) {
  const qxsignature::TrustedKeys keys(std::vector<qxsignature::PublicKey>{ReadKey(keyPath)});
  // The suffix is added to the whole name: "a.bin" gives "a.bin.minisig".
  const std::string path = signaturePath.empty() ? file + ".minisig" : signaturePath;
  const std::optional<std::string> text = ReadShortFile(path);
  if (!text && !signaturePath.empty()) {
    throw ToolError(qxtools::ExitCode::kFileError, "--signature " + path + ": no such file");
  }
  // The view borrows from `text`, which must stay alive until the call returns.
  return qxsignature::VerifySignature(data, size, text ? std::optional<std::string_view>(*text) : std::nullopt, keys);
}

}  // namespace qxfwtool
