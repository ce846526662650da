/*
 * Judges a path by its last component only: its extension, or its match with a shell pattern.
 */
#include "tools/qxhost/update/FirmwareFileName.h"

#include <fnmatch.h>

namespace qxhost {

namespace {

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string FileTypeOf(const std::string& path) {
  const std::string name = BaseName(path);
  const std::size_t dot = name.find_last_of('.');
  // "a.tar.gz" gives ".gz"; ".bin" has its only dot at 0 and gives "".
  if (dot == std::string::npos || dot == 0) return "";
  return name.substr(dot);
}

bool NameMatchesPattern(const std::string& path, const std::string& pattern) {
  // FNM_PERIOD keeps a leading dot out of a wildcard's reach: "*.bin" does not match ".bin".
  return fnmatch(pattern.c_str(), BaseName(path).c_str(), FNM_PERIOD) == 0;
}

}  // namespace qxhost
