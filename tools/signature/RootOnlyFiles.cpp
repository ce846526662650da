/*
 * Opens folders and reads files that must belong to root, turning every failure except a missing
 * folder into TrustedKeysRefused. Both functions open first and then examine the descriptor they
 * hold, so the object checked is the object used even if the name is changed meanwhile. Callers
 * pass the descriptor of a checked folder as the starting point for the next name.
 */
#include "tools/signature/RootOnlyFiles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "tools/signature/BoundedRead.h"
#include "tools/signature/TrustedKeysRefused.h"

namespace qxsignature {
namespace {

[[noreturn]] void Refuse(const std::string& shown, const std::string& why) { throw TrustedKeysRefused(shown + " " + why); }

// Four octal digits including the set-id and sticky bits: a group-writable file may show as 0664.
std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Looks at the owner and the two write bits only; being readable by everyone is no reason to
// refuse.
void RequireRootOnly(const struct stat& info, const std::string& shown) {
  if (info.st_uid != 0) Refuse(shown, "is owned by user id " + std::to_string(info.st_uid) + ", not by root");
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    Refuse(shown, "can be written by group or others (mode " + ModeText(info.st_mode) + ")");
}

struct stat StatOpened(int fd, const std::string& shown) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) Refuse(shown, std::string("cannot be examined: ") + std::strerror(errno));
  return info;
}

}  // namespace

qxtools::UniqueFd OpenRootOnlyFolder(int parent, const char* name, const std::string& shown) {
  qxtools::UniqueFd folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) {
    // A missing folder is the caller's to judge, so the empty holder goes back; ReadRootOnlyFile
    // refuses a missing file instead.
    if (errno == ENOENT) return folder;
    // A symbolic link as the last part of the name ends here too, since O_NOFOLLOW keeps it from
    // being followed.
    if (errno == ENOTDIR || errno == ELOOP) Refuse(shown, "is not a folder");
    Refuse(shown, std::string("cannot be opened: ") + std::strerror(errno));
  }
  const struct stat info = StatOpened(folder.get(), shown);
  RequireRootOnly(info, shown);
  return folder;
}

std::string ReadRootOnlyFile(int folder, const char* name, const std::string& shown, std::size_t maxSize) {
  // O_NONBLOCK: a FIFO put here must not hold the tool.
  qxtools::UniqueFd file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file) {
    if (errno == ELOOP) Refuse(shown, "is a symbolic link");
    Refuse(shown, std::string("cannot be opened: ") + std::strerror(errno));
  }
  const struct stat info = StatOpened(file.get(), shown);
  if (!S_ISREG(info.st_mode)) Refuse(shown, "is not a regular file");
  RequireRootOnly(info, shown);
  // Refuses early by the measured size; the check after reading catches a file that has grown
  // since.
  if (static_cast<std::uint64_t>(info.st_size) > maxSize)
    Refuse(shown, "holds more than " + std::to_string(maxSize) + " bytes");
  try {
    std::string bytes = ReadAtMost(file.get(), maxSize);
    // This exception is no std::system_error, so it passes the handler below unchanged.
    if (bytes.size() > maxSize) Refuse(shown, "holds more than " + std::to_string(maxSize) + " bytes");
    return bytes;
  } catch (const std::system_error& error) {
    Refuse(shown, std::string("cannot be read: ") + error.code().message());
  }
}

}  // namespace qxsignature
