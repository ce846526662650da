// A key or signature text that does not have the expected form.
#pragma once

#include <stdexcept>
#include <string>

namespace qxsignature {

class SignatureFormatError : public std::runtime_error {
 public:
  explicit SignatureFormatError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace qxsignature
