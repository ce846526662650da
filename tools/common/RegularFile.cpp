#include "tools/common/RegularFile.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "tools/common/FileNameText.h"

namespace qxtools {

OpenedFile OpenRegularFile(const std::string& path, std::uint64_t maxSize) {
  const std::string shown = FileNameText(path);
  OpenedFile file;
  // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for ever.
  file.fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!file.fd)
    throw FileRefused(FileRefused::Reason::kUnreadable, "cannot open " + shown + ": " + std::strerror(errno));
  if (::fstat(file.fd.get(), &file.info) != 0)
    throw FileRefused(FileRefused::Reason::kUnreadable, "cannot stat " + shown + ": " + std::strerror(errno));
  if (!S_ISREG(file.info.st_mode))
    throw FileRefused(FileRefused::Reason::kUnreadable, shown + " is not a regular file");
  if (static_cast<std::uint64_t>(file.info.st_size) > maxSize) {
    throw FileRefused(FileRefused::Reason::kTooLarge, shown + " holds " + std::to_string(file.info.st_size) +
                                                          " bytes, more than " + std::to_string(maxSize));
  }
  return file;
}

}  // namespace qxtools
