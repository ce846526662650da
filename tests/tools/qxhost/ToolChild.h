// A qxhost or qxfw process the test can watch while it runs: started directly
// (no shell), with the simulated controller on its loader path, so the test
// sees which files it holds, can change them under it, and can stop one that
// hangs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qxhosttest {

struct ChildEnd {
  bool exited = false;  // false: ended by a signal
  int code = -1;        // exit code, or the signal's number
  std::string out;
  std::string err;
};

class ToolChild {
 public:
  // `env` entries NAME=VALUE come on top of this process's environment.
  ToolChild(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::filesystem::path& scratch);
  ~ToolChild();
  ToolChild(const ToolChild&) = delete;
  ToolChild& operator=(const ToolChild&) = delete;

  // True once the process has `path` open or mapped; false when it ended first
  // or `limit` passed.
  bool AwaitHolding(const std::string& path, std::chrono::milliseconds limit);
  // Its end; nothing when it did not end within `limit` (it is then killed).
  std::optional<ChildEnd> Wait(std::chrono::milliseconds limit);

 private:
  bool Holds(const std::string& path) const;

  pid_t pid_ = -1;
  std::filesystem::path out_;
  std::filesystem::path err_;
};

}  // namespace qxhosttest
