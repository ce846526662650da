// What a firmware file's name tells the plug-in: its file type is the name's
// extension with the dot (".bin"), case kept, as the host passes it.
#pragma once

#include <string>

namespace qxhost {

// The last "." of the file name (not of a folder) and what follows; "" when the
// name has none, or only a leading one (".bin" alone is a hidden file's name).
std::string FileTypeOf(const std::string& path);

// Whether the file name (without its folders) matches a pattern such as "*.bin".
bool NameMatchesPattern(const std::string& path, const std::string& pattern);

}  // namespace qxhost
