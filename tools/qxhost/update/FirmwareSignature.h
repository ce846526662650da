// The signature step of update and check: the file's detached signature
// against the keys this machine trusts, judged on the sealed copy, before the
// plug-in sees a byte of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "tools/qxhost/output/Output.h"
#include "tools/signature/SignatureVerdict.h"

namespace qxhost {

struct SignatureArguments {
  std::string signature;  // empty: FILE.minisig
  bool allowUnsigned = false;

  void Configure(CLI::App& command);
  std::string PathFor(const std::string& file) const { return signature.empty() ? file + ".minisig" : signature; }
};

// What the step concluded, as the update's records keep it.
struct SignatureOutcome {
  qxsignature::SignatureVerdict verdict;
  std::string signatureFile;     // where it was looked for; "" when no key is trusted
  bool allowedUnsigned = false;  // no signature, and --allow-unsigned let the file through

  // The update may go on.
  bool Allows() const;
  const char* StateName() const { return qxsignature::SignatureStateName(verdict.state); }
  // {"verdict", "key_id", "trusted_comment", "reason", "signature_file", "allowed_unsigned"}.
  nlohmann::json Json() const;
  // One line for people: the verdict, the key id and the comment, escaped.
  std::string Line() const;
};

// Raises HostFailure when the trusted keys cannot be used or the signature
// file cannot be read (a folder, FIFO or symbolic link in its place, or a
// --signature path with nothing there). Says on standard error when nothing
// is checked and when an unsigned file is let through.
SignatureOutcome JudgeSignature(const std::uint8_t* bytes, std::size_t size, const std::string& file,
                                const SignatureArguments& arguments, const Output& output);

// The sentence a refused outcome earns.
std::string SignatureRefusalSentence(const SignatureOutcome& outcome);

// Raises HostFailure with the refused exit status unless the outcome allows the update.
void RefuseUnlessSignatureAllows(const SignatureOutcome& outcome);

}  // namespace qxhost
