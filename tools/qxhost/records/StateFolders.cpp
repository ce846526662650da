#include "tools/qxhost/records/StateFolders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#ifndef QXHOST_RUN_DIR
#define QXHOST_RUN_DIR "/run/qxhost"
#endif
#ifndef QXHOST_HISTORY_DIR
#define QXHOST_HISTORY_DIR "/var/lib/qxhost"
#endif

namespace qxhost {

namespace {

std::string Root() {
  const char* root = std::getenv(kStateRootVariable);
  return root != nullptr ? std::string(root) : std::string();
}

}  // namespace

std::string RunFolder() { return Root() + QXHOST_RUN_DIR; }
std::string HistoryFolder() { return Root() + QXHOST_HISTORY_DIR; }
std::string RebootRequiredFile() { return Root() + "/run/reboot-required"; }
std::string RebootRequiredPackagesFile() { return Root() + "/run/reboot-required.pkgs"; }

int MakeFolders(const std::string& path, unsigned mode) {
  for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    const std::string part = path.substr(0, at);
    if (!part.empty() && ::mkdir(part.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return -errno;
    if (at == std::string::npos) return 0;
  }
}

}  // namespace qxhost
