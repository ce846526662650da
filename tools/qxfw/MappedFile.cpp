/*
 * Maps a regular file read-only for the life of the object; the constructor does all the checks
 * and the destructor undoes the mapping.
 */
#include "tools/qxfw/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/qxfw/ToolError.h"

namespace qxfwtool {

namespace {

// The descriptor is only needed until the mapping exists.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

MappedFile::MappedFile(const std::string& path) {
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw ToolError(ExitCode::kFileError, ErrnoText("cannot open " + path));
  struct stat info {};
  // Asks the open descriptor, not the path, so type and size belong to the very file that gets
  // mapped.
  if (::fstat(fd.get(), &info) != 0) throw ToolError(ExitCode::kFileError, ErrnoText("cannot stat " + path));
  if (!S_ISREG(info.st_mode)) throw ToolError(ExitCode::kFileError, path + " is not a regular file");
  // mmap rejects a length of zero, so an empty file keeps the defaults, nullptr and 0.
  if (info.st_size == 0) return;
  void* mapped = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd.get(), 0);
  if (mapped == MAP_FAILED) throw ToolError(ExitCode::kFileError, ErrnoText("cannot map " + path));
  data_ = static_cast<const std::uint8_t*>(mapped);
  size_ = static_cast<std::size_t>(info.st_size);
}

MappedFile::~MappedFile() {
  // Null means an empty file, which has no mapping to undo.
  if (data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

}  // namespace qxfwtool
