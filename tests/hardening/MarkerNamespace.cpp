#include "tests/hardening/MarkerNamespace.h"

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "tests/support/PrivateMounts.h"

namespace hardening {
namespace {

constexpr const char* kMarker = "/etc/qxonic/share/config.cdf";

std::string Failed(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::string EnterNamespaceWithMarker(const std::string& scratch) {
  if (std::string entered = qxtest::EnterPrivateMountNamespace(); !entered.empty()) return entered;
  // The overlay's upper folder must not live on an overlay itself.
  if (mount("tmpfs", scratch.c_str(), "tmpfs", 0, "mode=0755") != 0) return Failed("tmpfs");
  const std::string upper = scratch + "/upper";
  const std::string work = scratch + "/work";
  if (mkdir(upper.c_str(), 0755) != 0 || mkdir(work.c_str(), 0755) != 0) return Failed("overlay folders");
  const std::string options = "lowerdir=/etc,upperdir=" + upper + ",workdir=" + work;
  if (mount("overlay", "/etc", "overlay", 0, options.c_str()) != 0) return Failed("overlay on /etc");
  if (mkdir("/etc/qxonic", 0755) != 0 && errno != EEXIST) return Failed("/etc/qxonic");
  if (mkdir("/etc/qxonic/share", 0755) != 0 && errno != EEXIST) return Failed("/etc/qxonic/share");
  std::ofstream(kMarker) << "";
  return std::ifstream(kMarker).is_open() ? "" : "marker not created";
}

}  // namespace hardening
