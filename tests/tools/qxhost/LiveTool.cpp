#include "tests/tools/qxhost/LiveTool.h"

#include "tests/tools/qxhost/ChildCommand.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace qxhosttest {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// done is asked before the clock, so even a limit of 0 checks once.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

LiveTool::LiveTool(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, const std::string& errFile, std::function<bool()> inChild)
    : errFile_(errFile) {
  // Built before the fork, so the child only has to pass on ready pointers.
  ChildCommand command(program, args, env);

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // 126 means no input or error file, 125 that inChild gave up and 127 that execve failed, so a
    // test can tell these from the tool's own codes.
    if (in < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(pipeFds[1], 1);
    ::dup2(err, 2);
    // The test's own dispositions must not reach the tool.
    for (const int number : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(number, SIG_DFL);
    if (inChild && !inChild()) ::_exit(125);
    ::execve(command.Program(), command.Argv(), command.Envp());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  out_ = pipeFds[0];
}

LiveTool::~LiveTool() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
}

void LiveTool::Signal(int number) const { ::kill(pid_, number); }

void LiveTool::CloseOutput() {
  if (out_ >= 0) ::close(out_);
  out_ = -1;
}

const std::string& LiveTool::OutputSoFar() {
  if (out_ >= 0) {
    pollfd ready{out_, POLLIN, 0};
    while (::poll(&ready, 1, 0) > 0 && (ready.revents & (POLLIN | POLLHUP)) != 0) {
      char buffer[4096];
      const ssize_t got = ::read(out_, buffer, sizeof buffer);
      if (got <= 0) break;
      out_so_far_.append(buffer, static_cast<std::size_t>(got));
    }
  }
  return out_so_far_;
}

void LiveTool::FillOutput() {
  // A description of the pipe's own: non-blocking here leaves the tool's end blocking.
  const int writer = ::open(("/proc/self/fd/" + std::to_string(out_)).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer < 0) throw std::runtime_error("cannot open the output pipe for writing");
  const std::string chunk(4096, kFiller);
  std::size_t size = chunk.size();
  while (size > 0) {
    if (::write(writer, chunk.data(), size) < 0) size /= 2;  // a pipe takes a little more than a page can hold
  }
  ::close(writer);
}

std::string LiveTool::SystemCall() const { return ReadFile("/proc/" + std::to_string(pid_) + "/syscall"); }

std::optional<LiveEnd> LiveTool::Wait(std::chrono::milliseconds limit) {
  LiveEnd end;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    // Drained as it comes, so a long output never blocks the tool.
    OutputSoFar();
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;  // the destructor kills it
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
  if (out_ >= 0) {
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(out_, buffer, sizeof buffer)) > 0) out_so_far_.append(buffer, static_cast<std::size_t>(got));
  }
  for (const char c : out_so_far_) {
    if (c != kFiller) end.out += c;
  }
  end.exited = WIFEXITED(status);
  end.code = end.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  end.err = ReadFile(errFile_);
  return end;
}

}  // namespace qxhosttest
