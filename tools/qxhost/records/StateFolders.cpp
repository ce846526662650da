/*
 * Builds the paths of the state folders and files, makes missing folders and checks that records
 * may be kept in them. The root is read from the environment at each call, so it must stay the
 * same throughout a run or the paths part ways. PrepareStateFolder makes first and checks
 * afterwards, so a folder that was already there is judged too.
 */
#include "tools/qxhost/records/StateFolders.h"

#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifndef QXHOST_RUN_DIR
#define QXHOST_RUN_DIR "/run/qxhost"
#endif
#ifndef QXHOST_HISTORY_DIR
#define QXHOST_HISTORY_DIR "/var/lib/qxhost"
#endif

namespace qxhost {

namespace {

// The root is put straight before a path that starts with a slash: "/tmp/t" gives
// "/tmp/t/run/qxhost". Unset and empty both leave the path as it is.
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
  // Starting at 1 skips the leading slash: "/run/qxhost" gives "/run", then the whole path when no
  // slash is left.
  for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    const std::string part = path.substr(0, at);
    if (!part.empty()) {
      if (::mkdir(part.c_str(), static_cast<mode_t>(mode)) == 0) {
        // mkdir leaves out what the umask masks.
        if (::chmod(part.c_str(), static_cast<mode_t>(mode)) != 0) return -errno;
      } else if (errno != EEXIST) {
        return -errno;
      }
    }
    if (at == std::string::npos) return 0;
  }
}

std::string CheckStateFolder(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    return errno == ENOENT ? std::string() : "stat " + path + ": " + std::strerror(errno);
  }
  if (!S_ISDIR(status.st_mode)) return path + " is not a real folder (a symbolic link or a file); remove it";
  if (status.st_uid != 0 && status.st_uid != ::geteuid()) {
    return path + " is owned by uid " + std::to_string(status.st_uid) + ", not by root";
  }
  // Mode 0775 is refused and 1777 passes, since the sticky bit keeps others from removing files
  // they do not own.
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0) {
    return path + " may be written by others but has no sticky bit, so they could remove root's lock";
  }
  return "";
}

std::string PrepareStateFolder(const std::string& path, unsigned mode) {
  if (const int made = MakeFolders(path, mode); made != 0) return "mkdir " + path + ": " + std::strerror(-made);
  return CheckStateFolder(path);
}

}  // namespace qxhost
