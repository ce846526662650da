// The trusted keys cannot be used, and why: the message names the folder or
// file and what is wrong with it.
#pragma once

#include <stdexcept>
#include <string>

namespace qxsignature {

class TrustedKeysRefused : public std::runtime_error {
 public:
  explicit TrustedKeysRefused(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace qxsignature
