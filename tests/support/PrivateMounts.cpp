#include "tests/support/PrivateMounts.h"

#include <sched.h>
#include <sys/mount.h>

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

std::string BindBootId(const std::string& file) {
  if (::mount(file.c_str(), kBootIdPath, nullptr, MS_BIND, nullptr) != 0) return Failed("binding the boot id");
  return "";
}

}  // namespace qxtest
