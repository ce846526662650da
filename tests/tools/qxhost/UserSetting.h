// qxhost's state folders as the simulated package makes them (its tmpfiles
// entries, read from the file it ships), and qxhost run as root, as a member of
// the lock's group or as a user outside it, each in a private mount namespace
// with the marker file.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/tools/qxhost/LiveTool.h"
#include "tests/tools/qxhost/QxhostProcess.h"

namespace qxhosttest {

// The lock's group of these tests; the second user is uid 65534.
inline constexpr gid_t kLockGroup = 65533;
inline constexpr uid_t kSecondUser = 65534;

struct Who {
  const char* name;
  uid_t uid;
  gid_t gid;
  mode_t umask;
};
inline constexpr Who kRoot{"root", 0, 0, 022};
inline constexpr Who kMember{"a member of the lock's group", kSecondUser, kLockGroup, 022};
inline constexpr Who kOutsider{"a user outside the lock's group", kSecondUser, kSecondUser, 022};

class UserSetting {
 public:
  // False (with the reason) when this machine cannot run the tests.
  static bool Possible(std::string& why);

  // A write lasts until LetTheWriteEnd; the folders (below StateRoot and the
  // action lock's) made as the package's entries say, for kLockGroup.
  UserSetting();
  QxhostProcess& Host() { return host_; }
  std::string Run(const std::string& path) const { return host_.StateRoot() + "/run" + path; }
  std::string Lib(const std::string& path) const { return host_.StateRoot() + "/var/lib" + path; }
  std::string Latch() const { return host_.Path("latch"); }
  std::string File() const { return file_; }
  void LetTheWriteEnd() const;
  void HoldTheWrite() const;

  // qxhost `args` (the plug-in given) as `who`.
  std::unique_ptr<LiveTool> Start(const Who& who, const std::vector<std::string>& args);
  // Another program as `who`, in the same surroundings.
  std::unique_ptr<LiveTool> StartProgram(const Who& who, const std::string& program,
                                         const std::vector<std::string>& args);
  // Its end; a test failure (and exit code -1) when it did not end within `limit`.
  static LiveEnd End(LiveTool& tool, std::chrono::seconds limit = std::chrono::seconds(20));
  LiveEnd RunAs(const Who& who, const std::vector<std::string>& args);
  // Until the lock's record says the controller is being written.
  bool AwaitWriting() const;

 private:
  QxhostProcess host_;
  QxhostProcess::ToolsCopy tools_;
  std::string file_;
  int runs_ = 0;
};

}  // namespace qxhosttest
