/*
 * Maps a whole regular file into memory for reading and turns each failed system call into a
 * HostFailure with the system's reason. The constructor opens, checks and maps in that order and
 * sets the members only after success; the destructor undoes the mapping. The descriptor lives
 * just as long as the constructor, since a mapping stays valid after its file is closed.
 */
#include "tools/qxhost/ReadOnlyFileMapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/qxhost/HostFailure.h"

namespace qxhost {

namespace {

constexpr const char kCannotRead[] = "The firmware file cannot be read; check its path and permissions.";

// The descriptor is only needed until the mapping exists.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
  throw HostFailure(E_INVALIDARG, ExitCode::kUsage, what + " " + path + ": " + std::strerror(error), kCannotRead);
}

}  // namespace

ReadOnlyFileMapping::ReadOnlyFileMapping(const std::string& path) {
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) Fail("cannot open", path, errno);
  struct stat info {};
  // Asked of the open descriptor, not the path, so the file checked is the file mapped.
  if (::fstat(fd.get(), &info) != 0) Fail("cannot stat", path, errno);
  if (!S_ISREG(info.st_mode)) {
    throw HostFailure(E_INVALIDARG, ExitCode::kUsage, path + " is not a regular file", kCannotRead);
  }
  // mmap refuses a length of 0, so an empty file keeps the default null pointer and size 0.
  if (info.st_size == 0) return;
  void* mapped = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd.get(), 0);
  if (mapped == MAP_FAILED) Fail("cannot map", path, errno);
  data_ = static_cast<const std::uint8_t*>(mapped);
  size_ = static_cast<std::size_t>(info.st_size);
}

ReadOnlyFileMapping::~ReadOnlyFileMapping() {
  // Null means an empty file, for which nothing was mapped.
  if (data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

}  // namespace qxhost
