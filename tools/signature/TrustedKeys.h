// The public keys this machine trusts to sign firmware files. They come from one
// fixed folder that only root can change; no environment variable moves it.
#pragma once

#include <cstddef>
#include <vector>

#include "tools/signature/KeyId.h"
#include "tools/signature/PublicKey.h"

namespace qxsignature {

constexpr const char* kTrustedKeysFolder = "/etc/qxhost/trusted-keys.d";
constexpr std::size_t kMaxTrustedKeyFiles = 256;

class TrustedKeys {
 public:
  TrustedKeys() = default;
  // Keys given twice count once; raises TrustedKeysRefused when two different
  // keys share an id, as a signature could not say which one made it.
  explicit TrustedKeys(std::vector<PublicKey> keys);

  // Every "*.pub" in kTrustedKeysFolder; none when the folder does not exist.
  // Raises TrustedKeysRefused, naming the folder or file, when the folder, its
  // parent or a key file is not root's, can be written by group or others, is
  // not a folder or regular file, or a key file cannot be read as a key.
  static TrustedKeys Load();

  bool empty() const { return keys_.empty(); }
  std::size_t size() const { return keys_.size(); }
  // nullptr when no trusted key has this id.
  const PublicKey* Find(const KeyId& id) const;

 private:
  std::vector<PublicKey> keys_;
};

}  // namespace qxsignature
