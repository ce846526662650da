#include "simulations/qxcntdrv/BootId.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

namespace qxsim {

namespace {

constexpr const char* kBootIdPath = "/proc/sys/kernel/random/boot_id";
// A boot id is 36 characters and a newline; anything much longer is not one.
constexpr std::size_t kMaxBootIdBytes = 64;

// A test may bind a file of its own over the path: never block on a FIFO or follow a link.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const char* path) : fd_(::open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)) {}
  ~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

bool IsBootIdText(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0 && c != '-') return false;
  }
  return true;
}

}  // namespace

std::string ReadBootId() {
  const ReadOnlyFile file(kBootIdPath);
  struct stat info {};
  // procfs shows its files as regular files of size 0.
  if (file.fd() < 0 || ::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode)) return std::string();
  std::string text;
  char buffer[kMaxBootIdBytes + 1];
  for (;;) {
    const ssize_t got = ::read(file.fd(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::string();
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > kMaxBootIdBytes) return std::string();
  }
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return IsBootIdText(text) ? text : std::string();
}

}  // namespace qxsim
