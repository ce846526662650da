/*
 * Makes a key pair by running the minisign program, keeps the text of the public key, and signs
 * files with the secret key left in the same folder.
 */
#include "tests/tools/signature/MinisignKey.h"

#include <cstdlib>
#include <stdexcept>

namespace signaturetest {
namespace {

void Run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1 </dev/null").c_str()) != 0)
    throw std::runtime_error("failed: " + command);
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

MinisignKey::MinisignKey() {
  // -W makes a key without a password; Run gives the program an empty input, so no prompt could be
  // answered.
  Run(std::string(QX_MINISIGN_PATH) + " -G -W -p " + Quoted(folder_.Path("key.pub")) + " -s " +
      Quoted(folder_.Path("key.sec")));
  publicKey_ = qxtest::ReadFile(folder_.Path("key.pub"));
}

std::string MinisignKey::ToolKeyId() const {
  const std::string first = publicKey_.substr(0, publicKey_.find('\n'));
  // The id is the last word of the first line: "untrusted comment: minisign public key ABC" gives
  // "ABC".
  return first.substr(first.rfind(' ') + 1);
}

std::string MinisignKey::Sign(const std::string& file, const std::string& trustedComment, bool legacy) const {
  const std::string signature = folder_.Path("out.minisig");
  Run(std::string(QX_MINISIGN_PATH) + " -S" + (legacy ? " -l" : "") + " -s " + Quoted(folder_.Path("key.sec")) +
      " -m " + Quoted(file) + " -x " + Quoted(signature) + " -t " + Quoted(trustedComment));
  return qxtest::ReadFile(signature);
}

}  // namespace signaturetest
