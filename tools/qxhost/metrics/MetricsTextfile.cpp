#include "tools/qxhost/metrics/MetricsTextfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/common/UniqueFd.h"
#include "tools/qxhost/records/StateText.h"

namespace qxhost {

namespace {

// The temporary file, removed unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& folder) {
    // Not ending in .prom: the collector ignores it while it is written.
    std::string pattern = folder + "/." + kTextfileName + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_.reset(::mkostemp(name.data(), O_CLOEXEC));
    if (fd_) path_ = name.data();
  }
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_.get(); }
  const std::string& path() const { return path_; }
  int Close() { return ::close(fd_.release()); }
  void Kept() { path_.clear(); }

 private:
  qxtools::UniqueFd fd_;
  std::string path_;
};

std::string Failed(const std::string& what, int error) { return what + ": " + std::strerror(error); }

}  // namespace

std::string TextfilePath(const std::string& folder) { return folder + "/" + kTextfileName; }

std::string WriteTextfile(const std::string& folder, const std::string& text) {
  const std::string path = TextfilePath(folder);
  TemporaryFile file(folder);
  if (file.fd() < 0) return Failed("creating a temporary file in " + folder, errno);
  // The collector runs as another user: the file is for everyone to read.
  if (::fchmod(file.fd(), 0644) != 0) return Failed("chmod " + file.path(), errno);
  if (const int wrote = WriteAll(file.fd(), text); wrote != 0) return Failed("write " + file.path(), -wrote);
  if (::fsync(file.fd()) != 0) return Failed("fsync " + file.path(), errno);
  if (file.Close() != 0) return Failed("close " + file.path(), errno);
  if (std::rename(file.path().c_str(), path.c_str()) != 0) return Failed("rename to " + path, errno);
  file.Kept();
  // The rename itself outlives a crash only once the folder is synced.
  const qxtools::UniqueFd directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory) ::fsync(directory.get());
  return "";
}

}  // namespace qxhost
