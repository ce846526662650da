// A qxhost process the test can signal, starve of its standard output or kill
// while it runs: started directly, standard output on a pipe the test holds (or
// closes), standard error in a file. `inChild` runs in the child before exec
// (to enter a mount namespace, say); it returns false to give up.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qxhosttest {

struct LiveEnd {
  bool exited = false;  // false: ended by a signal
  int code = -1;        // exit code, or the signal's number
  std::string out;
  std::string err;
};

class LiveTool {
 public:
  // `env` entries NAME=VALUE replace or add to this process's environment.
  LiveTool(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
           const std::string& errFile, std::function<bool()> inChild = {});
  ~LiveTool();
  LiveTool(const LiveTool&) = delete;
  LiveTool& operator=(const LiveTool&) = delete;

  pid_t Pid() const { return pid_; }
  void Signal(int number) const;
  // The reading end goes: the next write to standard output meets EPIPE.
  void CloseOutput();
  // Standard output read so far, without waiting for more.
  const std::string& OutputSoFar();
  // Fills the pipe of its standard output, so that its next write waits until
  // Wait() drains it. The filler bytes are kFiller; Wait() leaves them out.
  void FillOutput();
  static constexpr char kFiller = '\x01';
  // /proc/PID/syscall of its main thread ("1 0x1 …" while it writes to standard
  // output); empty when that cannot be read.
  std::string SystemCall() const;
  // Its end, output read so far included; nothing when it did not end within
  // `limit` (it is then killed).
  std::optional<LiveEnd> Wait(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string errFile_;
  std::string out_so_far_;
};

// Polls `done` every 20 ms until it holds or `limit` passes.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
std::string ReadFile(const std::string& path);

}  // namespace qxhosttest
