// A key pair made by the signing tool itself, and signatures it makes with it.
#pragma once

#include <string>

#include "tests/support/TempDir.h"

namespace signaturetest {

class MinisignKey {
 public:
  // Makes a key pair without password in its own folder; raises
  // std::runtime_error when the tool fails.
  MinisignKey();

  // The public key file's text.
  const std::string& publicKeyText() const { return publicKey_; }
  // The key id as the tool names it in the public key file.
  std::string ToolKeyId() const;
  // The signature file the tool writes for the file, prehashed or legacy.
  std::string Sign(const std::string& file, const std::string& trustedComment, bool legacy = false) const;

 private:
  qxtest::TempDir folder_{"qx-minisign"};
  std::string publicKey_;
};

}  // namespace signaturetest
