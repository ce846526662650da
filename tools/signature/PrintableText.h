// A trusted comment as a line of text may show it: it is kept byte for byte,
// and may hold control characters or bytes that are no UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace qxsignature {

// Printable ASCII and whole UTF-8 sequences as they are; a backslash as "\\";
// any other byte as "\xNN".
std::string PrintableText(std::string_view text);

}  // namespace qxsignature
