#include "tools/qxhost/records/History.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/common/WriteAll.h"
#include "tools/qxhost/records/RecordFile.h"
#include "tools/qxhost/records/StateFolders.h"
#include "tools/qxhost/records/StateText.h"

namespace qxhost {

namespace {

constexpr std::size_t kMaxRead = 8 * 1024 * 1024;
constexpr std::size_t kMaxLine = 64 * 1024;
// Everyone may read it; root and the lock's group append.
constexpr int kHistoryMode = 0664;
constexpr unsigned kFolderMode = 0755;

// A flock held for the object's life, when it could be had without waiting long.
class FileLock {
 public:
  FileLock(int fd, int how) : fd_(fd), held_(LockBriefly(fd, how)) {}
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

HistoryAppend Unstored(std::string problem) { return HistoryAppend{false, std::move(problem)}; }

}  // namespace

std::string HistoryPath() { return HistoryFolder() + "/history.jsonl"; }

HistoryAppend AppendHistory(const nlohmann::json& entry) {
  if (std::string folder = PrepareStateFolder(HistoryFolder(), kFolderMode); !folder.empty()) {
    return Unstored(std::move(folder));
  }
  const RecordOpen file = OpenRecord(HistoryPath(), O_WRONLY | O_APPEND, kHistoryMode);
  if (!file.fd) return Unstored(file.problem);
  // Anyone who can read the file can hold a lock on it: one append is one write
  // all the same, so the line goes in without the lock rather than not at all.
  const FileLock lock(file.fd.get(), LOCK_EX);
  HistoryAppend appended;
  if (!lock.held()) appended.problem = "another process holds a lock on " + HistoryPath() + "; appended without it";
  struct stat status {};
  if (::fstat(file.fd.get(), &status) != 0) return Unstored("fstat " + HistoryPath() + ": " + std::strerror(errno));
  std::string line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // A writer killed mid-line left it open: end it, so this entry stays a line of its own.
  if (!EndsWithNewline(file.fd.get(), status.st_size)) line.insert(line.begin(), '\n');
  if (const int wrote = qxtools::WriteAll(file.fd.get(), line); wrote != 0) {
    return Unstored("write " + HistoryPath() + ": " + std::strerror(-wrote));
  }
  if (::fsync(file.fd.get()) != 0) return Unstored("fsync " + HistoryPath() + ": " + std::strerror(errno));
  appended.stored = true;
  return appended;
}

HistoryRead ReadHistory() {
  HistoryRead read;
  if (read.problem = CheckStateFolder(HistoryFolder()); !read.problem.empty()) return read;
  const RecordOpen opened = OpenRecord(HistoryPath(), O_RDONLY);
  if (!opened.fd) {
    if (opened.error != ENOENT) read.problem = opened.problem;
    return read;
  }
  const int file = opened.fd.get();
  // Without the lock a line being appended may read torn, and is skipped.
  const FileLock lock(file, LOCK_SH);
  struct stat status {};
  if (::fstat(file, &status) != 0) {
    read.problem = "fstat " + HistoryPath() + ": " + std::strerror(errno);
    return read;
  }
  const std::size_t size = static_cast<std::size_t>(status.st_size);
  const std::size_t from = size > kMaxRead ? size - kMaxRead : 0;
  read.truncated = from > 0;
  std::string text(size - from, '\0');
  const ssize_t got = ::pread(file, text.data(), text.size(), static_cast<off_t>(from));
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
