// A file name is bytes, not text. What the tools show of one, in their JSON
// documents and records as in their text, keeps each valid UTF-8 sequence,
// writes a backslash as two and any other byte as \xNN (lowercase hex), so
// `printf %b` gives the name back. The plug-in, which takes wide text, gets
// the name with U+FFFD for each byte that is not part of a UTF-8 sequence.
#pragma once

#include <string>

namespace qxtools {

std::string FileNameText(const std::string& name);

std::wstring FileNameWide(const std::string& name);

}  // namespace qxtools
