/*
 * Reads and writes state files at explicit offsets, so the descriptor's own position plays no
 * part. Overwrite changes a file in place, which keeps the inode that a lock hangs on, while
 * ReplaceRecord puts a new file under the name.
 */
#include "tools/qxhost/records/StateText.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/common/AtomicFileWriter.h"
#include "tools/qxhost/records/StateFolders.h"

namespace qxhost {

std::string ReadBounded(int fd, std::size_t limit) {
  std::string text(limit, '\0');
  std::size_t got = 0;
  while (got < limit) {
    const ssize_t n = ::pread(fd, text.data() + got, limit - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    // Bytes already read are dropped, so a caller never parses half a record after an error.
    if (n < 0) return std::string();
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return text;
}

// The descriptor must not have O_APPEND: on Linux pwrite would then add at the end, whatever the
// offset.
int Overwrite(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? -errno : -EIO;
    done += static_cast<std::size_t>(n);
  }
  // Cutting comes last: 40 bytes written over 60 leave 20 old ones until this call.
  return ::ftruncate(fd, static_cast<off_t>(text.size())) == 0 ? 0 : -errno;
}

std::string ReplaceRecord(const std::string& folder, const std::string& path, const std::string& text) {
  if (std::string refused = PrepareStateFolder(folder, 0755); !refused.empty()) return refused;
  qxtools::AtomicFileOptions options;
  options.overwrite = true;
  options.mode = 0644;
  try {
    qxtools::WriteFileAtomically(path, text, options);
  } catch (const qxtools::FileWriteError& e) {
    return e.what();
  }
  return "";
}

std::string UtcText(std::time_t when) {
  std::tm parts{};
  if (gmtime_r(&when, &parts) == nullptr) return "?";
  char text[64];
  return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts) > 0 ? text : "?";
}

}  // namespace qxhost
