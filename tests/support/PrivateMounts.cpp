#include "tests/support/PrivateMounts.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace qxtest {

namespace {

std::string Failed(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::string EnterPrivateMountNamespace() {
  if (::unshare(CLONE_NEWNS) != 0) return Failed("unshare");
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return Failed("making / private");
  return "";
}

std::string EnterNamespaceWithOwnEtc(const std::string& scratch) {
  if (std::string entered = EnterPrivateMountNamespace(); !entered.empty()) return entered;
  if (::mount("tmpfs", scratch.c_str(), "tmpfs", 0, "mode=0755") != 0) return Failed("tmpfs");
  if (::mkdir((scratch + "/upper").c_str(), 0755) != 0 || ::mkdir((scratch + "/work").c_str(), 0755) != 0) {
    return Failed("overlay folders");
  }
  const std::string options = "lowerdir=/etc,upperdir=" + scratch + "/upper,workdir=" + scratch + "/work";
  if (::mount("overlay", "/etc", "overlay", 0, options.c_str()) != 0) return Failed("overlay on /etc");
  return "";
}

std::string BindBootId(const std::string& file) {
  if (::mount(file.c_str(), kBootIdPath, nullptr, MS_BIND, nullptr) != 0) return Failed("binding the boot id");
  return "";
}

}  // namespace qxtest
