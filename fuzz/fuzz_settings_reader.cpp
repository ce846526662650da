// Loads arbitrary bytes as a settings file (the first byte picks the reader's
// flags) and looks up every key it produced.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "settings/IniHandle.h"

namespace {

constexpr std::size_t kMaxFile = 1U << 20;

// One in-memory file, rewritten for every input; the reader opens it by path.
int SettingsFile() {
  static const int fd = ::memfd_create("fuzz_settings", MFD_CLOEXEC);
  return fd;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  if (::ftruncate(fd, 0) != 0) return false;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > kMaxFile) return 0;
  const int fd = SettingsFile();
  if (fd < 0 || !WriteAll(fd, data + 1, size - 1)) std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);

  IniHandlePtr handle(IniCreate());
  if (!handle) return 0;
  handle->flags = data[0] & 0x0FU;
  IniLoadFile(handle.get(), path.c_str());

  std::vector<std::pair<std::string, std::string>> names;
  for (const IniSection& section : handle->sections) {
    for (const IniEntry& entry : section.entries) names.emplace_back(section.name, entry.key);
  }
  for (const auto& [section, key] : names) {
    std::uint32_t value = 0;
    const std::int32_t result = IniGetU32(handle.get(), section.c_str(), key.c_str(), &value);
    if (result != kIniFound && result != kIniAbsent && result != kIniNotU32) std::abort();
  }
  return 0;
}
