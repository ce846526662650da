#include "tools/common/SealedFileCopy.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/common/FileNameText.h"

namespace qxtools {

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20;
// F_SEAL_SEAL closes the set itself: no further seal can be added later.
constexpr int kAllSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;

[[noreturn]] void Refuse(const std::string& what, const std::string& path) {
  throw FileRefused(FileRefused::Reason::kUnreadable, what + " " + FileNameText(path) + ": " + std::strerror(errno));
}

[[noreturn]] void Changed(const std::string& path) {
  throw FileRefused(FileRefused::Reason::kChanged,
                    FileNameText(path) + " changed while it was read; try again once nothing writes to it");
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Reads until `length` bytes are in or the file ends; the count read.
std::size_t ReadFully(int fd, std::uint8_t* into, std::size_t length, const std::string& path) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::read(fd, into + done, std::min(kChunk, length - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Refuse("cannot read", path);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// Copies up to `length` bytes of `from` to `to`; the count copied.
std::size_t CopyInto(int to, int from, std::size_t length, const std::string& path) {
  std::size_t done = 0;
  while (done < length) {
    // May copy less than asked, hence the loop. The null offset makes the kernel advance the
    // source's own file position, on which the probe after the copy relies.
    const ssize_t n = ::sendfile(to, from, nullptr, std::min(kChunk * 64, length - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Refuse("cannot copy", path);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace

FileToCopy::FileToCopy(const std::string& path, std::uint64_t maxSize)
    : path_(path), file_(OpenRegularFile(path, maxSize)) {
  start_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size(), kStartBytes)));
  // pread leaves the offset where the copy starts.
  std::size_t done = 0;
  while (done < start_.size()) {
    const ssize_t n = ::pread(file_.fd.get(), start_.data() + done, start_.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Refuse("cannot read", path);
    if (n == 0) Changed(path);
    done += static_cast<std::size_t>(n);
  }
}

SealedFileCopy::SealedFileCopy(FileToCopy opened) {
  const std::string& path = opened.path_;
  const OpenedFile& file = opened.file_;
  const auto expected = static_cast<std::size_t>(file.info.st_size);
  if (expected > 0) {
    memory_.reset(::memfd_create("qx-file-copy", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!memory_) Refuse("cannot make a copy of", path);
    // The kernel copies from the page cache into the memory file: no page of
    // the copy is faulted in one by one.
    if (CopyInto(memory_.get(), file.fd.get(), expected, path) != expected) Changed(path);
  }
  std::uint8_t beyond = 0;
  if (ReadFully(file.fd.get(), &beyond, 1, path) != 0) Changed(path);
  struct stat after {};
  if (::fstat(file.fd.get(), &after) != 0) Refuse("cannot stat", path);
  if (after.st_size != file.info.st_size || !SameTime(after.st_mtim, file.info.st_mtim) ||
      !SameTime(after.st_ctim, file.info.st_ctim)) {
    Changed(path);
  }
  if (expected == 0) return;
  if (::fcntl(memory_.get(), F_ADD_SEALS, kAllSeals) != 0) Refuse("cannot seal the copy of", path);
  void* sealed = ::mmap(nullptr, expected, PROT_READ, MAP_SHARED, memory_.get(), 0);
  if (sealed == MAP_FAILED) Refuse("cannot map the copy of", path);
  view_ = MemoryMapping(sealed, expected);
  size_ = expected;
}

int SealedFileCopy::seals() const { return memory_ ? ::fcntl(memory_.get(), F_GET_SEALS) : -1; }

}  // namespace qxtools
