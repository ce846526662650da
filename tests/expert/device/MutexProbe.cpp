// Makes /sys/kernel/realtime hold what argv[1] says ("absent": no such file) for
// this process only, then creates the item's firmware and property locks and
// prints whether each inherits priority: "firmware=1 property=1". A fresh
// process, because the plug-in reads the flag once per process.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "source/cControllerMutex.h"

namespace {

using nQxControllerSysApiExpert_16_2::cControllerMutex;

bool WriteFile(const char* path, const std::string& content) {
  std::ofstream file(path);
  file << content;
  return static_cast<bool>(file.flush());
}

// Without root, a user namespace that maps this user to root may mount instead.
bool EnterMountNamespace() {
  if (unshare(CLONE_NEWNS) == 0) return true;
  const std::string uid = std::to_string(geteuid());
  const std::string gid = std::to_string(getegid());
  return unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && WriteFile("/proc/self/setgroups", "deny") &&
         WriteFile("/proc/self/uid_map", "0 " + uid + " 1") && WriteFile("/proc/self/gid_map", "0 " + gid + " 1");
}

// "" when /sys/kernel now holds the flag as asked; otherwise why not.
std::string SetRealtimeFlag(const std::string& content) {
  if (!EnterMountNamespace()) return std::string("unshare: ") + std::strerror(errno);
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("making / private: ") + std::strerror(errno);
  }
  // sysfs cannot hold a file of ours, so an empty tmpfs takes the folder's place.
  if (mount("tmpfs", "/sys/kernel", "tmpfs", 0, "mode=0755") != 0) {
    return std::string("tmpfs on /sys/kernel: ") + std::strerror(errno);
  }
  if (content != "absent" && !WriteFile("/sys/kernel/realtime", content)) return "cannot write the flag";
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string problem = SetRealtimeFlag(argv[1]);
  if (!problem.empty()) {
    std::printf("skip: %s\n", problem.c_str());
    return 0;
  }
  const cControllerMutex firmware;
  const cControllerMutex property;
  std::printf("firmware=%d property=%d\n", firmware.UsesPriorityInheritance() ? 1 : 0,
              property.UsesPriorityInheritance() ? 1 : 0);
  return 0;
}
