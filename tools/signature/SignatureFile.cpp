/*
 * Reads a signature file whole, telling a missing file (nullopt) from one that is there but
 * unusable (FileRefused with a reason). The file is opened once, and its type and size are taken
 * from that descriptor before any byte is read. Ownership and mode are not looked at, and the text
 * is returned unparsed.
 */
#include "tools/signature/SignatureFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "tools/common/RegularFile.h"
#include "tools/common/UniqueFd.h"
#include "tools/signature/BoundedRead.h"
#include "tools/signature/DetachedSignature.h"

namespace qxsignature {
namespace {

[[noreturn]] void Refuse(qxtools::FileRefused::Reason reason, const std::string& message) {
  throw qxtools::FileRefused(reason, message);
}

std::string TooLong(const std::string& path) {
  return path + " holds more than " + std::to_string(kMaxSignatureFile) + " bytes, too many for a signature";
}

}  // namespace

std::optional<std::string> ReadSignatureFile(const std::string& path) {
  using Reason = qxtools::FileRefused::Reason;
  // O_NOFOLLOW makes a link fail with ELOOP, O_NONBLOCK lets a FIFO open at once so that the type
  // check can refuse it, and O_NOCTTY keeps a terminal from becoming the controlling one.
  qxtools::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file) {
    // Only this error means "no signature"; a file without read permission, say, must raise rather
    // than pass as absent.
    if (errno == ENOENT) return std::nullopt;
    if (errno == ELOOP) Refuse(Reason::kUnreadable, path + " is a symbolic link");
    Refuse(Reason::kUnreadable, "cannot open " + path + ": " + std::strerror(errno));
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) Refuse(Reason::kUnreadable, "cannot stat " + path + ": " + std::strerror(errno));
  if (!S_ISREG(info.st_mode)) Refuse(Reason::kUnreadable, path + " is not a regular file");
  if (static_cast<std::uint64_t>(info.st_size) > kMaxSignatureFile) Refuse(Reason::kTooLarge, TooLong(path));
  try {
    std::string text = ReadAtMost(file.get(), kMaxSignatureFile);
    // The size from fstat can be out of date by now; 16385 bytes read show that the file grew.
    if (text.size() > kMaxSignatureFile) Refuse(Reason::kTooLarge, TooLong(path));
    return text;
  } catch (const std::system_error& error) {
    Refuse(Reason::kUnreadable, "cannot read " + path + ": " + error.code().message());
  }
}

}  // namespace qxsignature
