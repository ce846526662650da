#include "tools/qxhost/records/StateText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/common/UniqueFd.h"
#include "tools/qxhost/records/StateFolders.h"

namespace qxhost {

std::string ReadBounded(int fd, std::size_t limit) {
  std::string text(limit, '\0');
  std::size_t got = 0;
  while (got < limit) {
    const ssize_t n = ::pread(fd, text.data() + got, limit - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::string();
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return text;
}

int Overwrite(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? -errno : -EIO;
    done += static_cast<std::size_t>(n);
  }
  return ::ftruncate(fd, static_cast<off_t>(text.size())) == 0 ? 0 : -errno;
}

int WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? -errno : -EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

namespace {

std::string FailureNote(const std::string& what, int error) { return what + ": " + std::strerror(error); }

}  // namespace

std::string ReplaceRecord(const std::string& folder, const std::string& path, const std::string& text) {
  if (const int made = MakeFolders(folder, 0755); made != 0) return FailureNote("mkdir " + folder, -made);
  struct stat existing {};
  if (::lstat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) return path + " is not a plain file";
  const std::string aside = path + ".new";
  // Whatever was left aside may be a FIFO: never wait on it, never write into one.
  const qxtools::UniqueFd file(
      ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
  if (!file) return FailureNote("open " + aside, errno);
  struct stat opened {};
  if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return aside + " is not a plain file";
  if (const int wrote = WriteAll(file.get(), text); wrote != 0) return FailureNote("write " + aside, -wrote);
  if (::fsync(file.get()) != 0) return FailureNote("fsync " + aside, errno);
  if (std::rename(aside.c_str(), path.c_str()) != 0) return FailureNote("rename " + aside, errno);
  return "";
}

std::string UtcText(std::time_t when) {
  std::tm parts{};
  if (gmtime_r(&when, &parts) == nullptr) return "?";
  char text[64];
  return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts) > 0 ? text : "?";
}

}  // namespace qxhost
