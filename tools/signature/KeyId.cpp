#include "tools/signature/KeyId.h"

namespace qxsignature {

std::string KeyIdText(const KeyId& id) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(2 * id.size());
  for (auto byte = id.rbegin(); byte != id.rend(); ++byte) {
    text += kDigits[*byte >> 4];
    text += kDigits[*byte & 0x0FU];
  }
  return text;
}

}  // namespace qxsignature
