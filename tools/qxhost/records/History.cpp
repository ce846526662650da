#include "tools/qxhost/records/History.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/common/UniqueFd.h"
#include "tools/common/WriteAll.h"
#include "tools/qxhost/records/StateFolders.h"
#include "tools/qxhost/records/StateText.h"

namespace qxhost {

namespace {

constexpr std::size_t kMaxRead = 8 * 1024 * 1024;
constexpr std::size_t kMaxLine = 64 * 1024;

// An exclusive or shared flock held for the object's life.
class FileLock {
 public:
  FileLock(int fd, int how) : fd_(fd), held_(::flock(fd, how) == 0) {}
  ~FileLock() {
    if (held_) ::flock(fd_, LOCK_UN);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_;
};

bool EndsWithNewline(int fd, off_t size) {
  char last = '\n';
  return size == 0 || (::pread(fd, &last, 1, size - 1) == 1 && last == '\n');
}

}  // namespace

std::string HistoryPath() { return HistoryFolder() + "/history.jsonl"; }

int AppendHistory(const nlohmann::json& entry) {
  if (const int made = MakeFolders(HistoryFolder(), 0755); made != 0) return made;
  const qxtools::UniqueFd file(
      ::open(HistoryPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!file) return -errno;
  const FileLock lock(file.get(), LOCK_EX);
  if (!lock.held()) return -errno;
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return -errno;
  if (!S_ISREG(status.st_mode)) return -EINVAL;
  std::string line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // A writer killed mid-line left it open: end it, so this entry stays a line of its own.
  if (!EndsWithNewline(file.get(), status.st_size)) line.insert(line.begin(), '\n');
  if (const int wrote = qxtools::WriteAll(file.get(), line); wrote != 0) return wrote;
  return ::fsync(file.get()) == 0 ? 0 : -errno;
}

HistoryRead ReadHistory() {
  HistoryRead read;
  const qxtools::UniqueFd file(::open(HistoryPath().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!file) {
    if (errno != ENOENT) read.problem = "open " + HistoryPath() + ": " + std::strerror(errno);
    return read;
  }
  const FileLock lock(file.get(), LOCK_SH);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    read.problem = HistoryPath() + " is not a plain file";
    return read;
  }
  const std::size_t size = static_cast<std::size_t>(status.st_size);
  const std::size_t from = size > kMaxRead ? size - kMaxRead : 0;
  read.truncated = from > 0;
  std::string text(size - from, '\0');
  const ssize_t got = ::pread(file.get(), text.data(), text.size(), static_cast<off_t>(from));
  if (got < 0) {
    read.problem = "read " + HistoryPath() + ": " + std::strerror(errno);
    return read;
  }
  text.resize(static_cast<std::size_t>(got));
  std::size_t at = 0;
  // Reading from the middle starts inside a line: drop it.
  if (read.truncated) at = text.find('\n') == std::string::npos ? text.size() : text.find('\n') + 1;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::size_t length = end - at;
    if (length > 0) {
      nlohmann::json entry =
          length <= kMaxLine ? nlohmann::json::parse(text.begin() + static_cast<std::ptrdiff_t>(at),
                                                     text.begin() + static_cast<std::ptrdiff_t>(end), nullptr, false)
                             : nlohmann::json();
      if (entry.is_object()) {
        read.entries.push_back(std::move(entry));
      } else {
        ++read.skipped;
      }
    }
    at = end + 1;
  }
  return read;
}

std::string HistoryText(const nlohmann::json& entry, const char* key) {
  const auto found = entry.find(key);
  return found != entry.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::int64_t HistoryNumber(const nlohmann::json& entry, const char* key) {
  const auto found = entry.find(key);
  return found != entry.end() && found->is_number_integer() ? found->get<std::int64_t>() : 0;
}

}  // namespace qxhost
