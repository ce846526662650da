/*
 * Starts a program with fork and execve, sends its output to two files in the scratch folder and
 * lets a test follow it through /proc. AwaitHolding polls until the program has a given file open
 * or mapped; Wait collects its end and then reads both files. The process id ties them together:
 * it is positive while the child is still to be collected and -1 afterwards, which tells the
 * destructor whether there is something left to kill.
 */
#include "tests/tools/qxhost/ToolChild.h"

#include "tests/tools/qxhost/ChildCommand.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace qxhosttest {

namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

ToolChild::ToolChild(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& env, const std::filesystem::path& scratch)
    : out_(scratch / "child.out"), err_(scratch / "child.err") {
  // Built before the fork, so the child needs little more than system calls between fork and
  // execve.
  ChildCommand command(program, args, env);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // 126 means the child's files could not be opened, 127 further down that the program could not
    // be started. _exit leaves the buffers and exit handlers copied from the test process alone.
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execve(command.Program(), command.Argv(), command.Envp());
    ::_exit(127);
  }
}

ToolChild::~ToolChild() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool ToolChild::Holds(const std::string& path) const {
  const std::filesystem::path proc = "/proc/" + std::to_string(pid_);
  std::error_code error;
  // When the process is gone or its folder unreadable, the error code makes this an empty range
  // instead of an exception.
  for (const auto& fd : std::filesystem::directory_iterator(proc / "fd", error)) {
    std::error_code ignored;
    if (std::filesystem::read_symlink(fd.path(), ignored) == path) return true;
  }
  // A mapping outlives the descriptor it was made from, so a file closed after mmap is found here
  // alone. The path is the end of a maps line, hence the comparison from the back.
  std::ifstream maps(proc / "maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0) return true;
  }
  return false;
}

bool ToolChild::AwaitHolding(const std::string& path, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    siginfo_t info{};
    if (pid_ <= 0 ||
        (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_)) {
      return false;
    }
    if (Holds(path)) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

std::optional<ChildEnd> ToolChild::Wait(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    // Checked after waitpid, so a child that has already ended is collected even with a limit of
    // 0.
    if (std::chrono::steady_clock::now() >= end) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
  ChildEnd result;
  result.exited = WIFEXITED(status);
  // A child stopped by SIGKILL gives exited false and code 9, while exit(9) gives exited true and
  // the same code.
  result.code = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  result.out = ReadAll(out_);
  result.err = ReadAll(err_);
  return result;
}

}  // namespace qxhosttest
