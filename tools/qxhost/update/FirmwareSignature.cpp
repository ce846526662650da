/*
 * Decides whether a firmware image may go on to the update, from the trusted keys, a detached
 * signature file and the bytes in memory. JudgeSignature loads the keys, reads the signature and
 * stores the verdict in a SignatureOutcome; it does not raise because of the verdict itself.
 * RefuseUnlessSignatureAllows turns that outcome into a failure, so a caller needs both, in this
 * order, and can record the outcome in between.
 */
#include "tools/qxhost/update/FirmwareSignature.h"

#include <optional>

#include "tools/common/FileNameText.h"
#include "tools/common/RegularFile.h"
#include "tools/qxhost/output/HostFailure.h"
#include "tools/signature/SignatureFile.h"
#include "tools/signature/SignaturePolicy.h"
#include "tools/signature/TrustedKeys.h"
#include "tools/signature/TrustedKeysRefused.h"
#include "tools/signature/VerdictText.h"
#include "tools/signature/VerifySignature.h"

namespace qxhost {

namespace {

using qxsignature::SignatureState;

// Refused keys stop the command rather than count as no keys, since an empty key set leaves the
// signature unchecked.
qxsignature::TrustedKeys LoadTrustedKeys() {
  try {
    return qxsignature::TrustedKeys::Load();
  } catch (const qxsignature::TrustedKeysRefused& refused) {
    throw HostFailure(QX_E_FW_BAD_IMAGE, qxtools::ExitCode::kRefused, refused.what(),
                      std::string("The trusted keys in ") + qxsignature::kTrustedKeysFolder +
                          " cannot be used, so no firmware file can be checked; make the folder and its key files "
                          "root's and writable by root only.");
  }
}

// A missing file yields nullopt when the path is the default one and a failure when the user named
// it; the caller tells which through `named`.
std::optional<std::string> ReadSignature(const std::string& path, bool named) {
  std::optional<std::string> text;
  try {
    text = qxsignature::ReadSignatureFile(path);
  } catch (const qxtools::FileRefused& refused) {
    throw HostFailure(E_INVALIDARG, qxtools::ExitCode::kFileError, refused.what(),
                      "The signature file cannot be read; it must be a plain file of the signing tool.");
  }
  if (!text && named) {
    throw HostFailure(E_INVALIDARG, qxtools::ExitCode::kFileError, "--signature " + path + ": no such file",
                      "The signature file given with --signature does not exist; check its path.");
  }
  return text;
}

}  // namespace

void SignatureArguments::Configure(CLI::App& command) {
  command.add_option("--signature", signature, "the file's detached signature (default: FILE.minisig)");
  command.add_flag("--allow-unsigned", allowUnsigned,
                   "let a file without a signature through; a signature that does not hold is still refused");
}

bool SignatureOutcome::Allows() const { return qxsignature::SignatureAllowsUpdate(verdict.state, allowedUnsigned); }

nlohmann::json SignatureOutcome::Json() const {
  nlohmann::json json = qxsignature::VerdictJson(verdict);
  json["signature_file"] = qxtools::FileNameText(signatureFile);
  json["allowed_unsigned"] = allowedUnsigned;
  return json;
}

std::string SignatureOutcome::Line() const {
  return qxsignature::VerdictLine(verdict) + (allowedUnsigned ? ", let through by --allow-unsigned" : "");
}

SignatureOutcome JudgeSignature(const std::uint8_t* bytes, std::size_t size, const std::string& file,
                                const SignatureArguments& arguments, const Output& output) {
  SignatureOutcome outcome;
  const qxsignature::TrustedKeys keys = LoadTrustedKeys();
  // Without keys the signature file is not even looked for: signatureFile stays empty,
  // allowedUnsigned stays false whatever the option says, and a path given with --signature is not
  // opened.
  if (keys.empty()) {
    outcome.verdict = qxsignature::VerifySignature(bytes, size, std::nullopt, keys);
    output.Note(std::string("no trusted key in ") + qxsignature::kTrustedKeysFolder +
                ": the file's signature is not checked.");
    return outcome;
  }
  outcome.signatureFile = arguments.PathFor(file);
  const std::optional<std::string> text = ReadSignature(outcome.signatureFile, !arguments.signature.empty());
  // The view points into `text`, which has to outlive this call; an absent signature stays
  // distinct from an empty one.
  outcome.verdict =
      qxsignature::VerifySignature(bytes, size, text ? std::optional<std::string_view>(*text) : std::nullopt, keys);
  // The option covers an absent signature only. With any other verdict allowedUnsigned stays
  // false, so the policy in Allows() is not told of an exception.
  if (outcome.verdict.state == SignatureState::kNoSignature && arguments.allowUnsigned) {
    outcome.allowedUnsigned = true;
    output.Note("the file has no signature (" + qxtools::FileNameText(outcome.signatureFile) +
                "); --allow-unsigned lets it through, and the record says so.");
  }
  return outcome;
}

std::string SignatureRefusalSentence(const SignatureOutcome& outcome) {
  switch (outcome.verdict.state) {
    case SignatureState::kNoSignature:
      return "The firmware file has no signature, and this machine trusts signed files only; sign it, or pass "
             "--allow-unsigned to apply an unsigned file.";
    case SignatureState::kUntrustedKey:
      return "The firmware file is signed by a key this machine does not trust; install the signer's public key in " +
             std::string(qxsignature::kTrustedKeysFolder) + " if it is trusted.";
    // Meant for refused outcomes: any state not named above, an accepted one included, would get
    // this sentence.
    default:
      return "The firmware file's signature does not hold: the file or its signature was changed, or they do not "
             "belong together; get both afresh from their source.";
  }
}

void RefuseUnlessSignatureAllows(const SignatureOutcome& outcome) {
  if (outcome.Allows()) return;
  throw HostFailure(QX_E_FW_BAD_IMAGE, qxtools::ExitCode::kRefused,
                    std::string("signature: ") + outcome.StateName() + " (" + outcome.verdict.reason + ")",
                    SignatureRefusalSentence(outcome));
}

}  // namespace qxhost
