/*
 * Opens the kernel's boot id file and passes its text on only when it has the shape of an id, so a
 * caller can take "" as "unknown" without a check of its own.
 */
#include "tools/qxhost/records/BootId.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>

#include "tools/common/UniqueFd.h"
#include "tools/qxhost/records/StateText.h"

namespace qxhost {

namespace {

constexpr std::size_t kIdLength = 36;

bool IsBootId(const std::string& text) {
  if (text.size() != kIdLength) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : std::isxdigit(static_cast<unsigned char>(text[i])) == 0) return false;
  }
  return true;
}

}  // namespace

std::string ReadBootId() {
  // A file bound over it may be anything: never wait on it, never follow it.
  const qxtools::UniqueFd file(::open(kBootIdFile, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return "";
  // The id and its newline make 37 bytes. Reading up to 38 lets longer text show itself: it stays
  // above 36 after the newline goes and is refused.
  std::string text = ReadBounded(file.get(), kIdLength + 2);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return IsBootId(text) ? text : "";
}

}  // namespace qxhost
