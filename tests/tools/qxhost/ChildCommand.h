// The argument and environment vectors a test's child tool is executed with: this
// process's environment without the simulator's own settings, the given NAME=VALUE
// entries on top. Built before fork, so the child only calls execve.
#pragma once

#include <string>
#include <vector>

namespace qxhosttest {

class ChildCommand {
 public:
  ChildCommand(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env);
  ChildCommand(const ChildCommand&) = delete;
  ChildCommand& operator=(const ChildCommand&) = delete;

  const char* Program() const { return argv_.front().c_str(); }
  char* const* Argv() { return argp_.data(); }
  char* const* Envp() { return envp_.data(); }

 private:
  std::vector<std::string> argv_;
  std::vector<std::string> environment_;
  std::vector<char*> argp_;
  std::vector<char*> envp_;
};

}  // namespace qxhosttest
