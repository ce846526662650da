// The time-based identifiers that name a firmware update (its token) and its
// action lock: RFC 4122 version 1 layout, node from a network interface's
// hardware address.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace nQxControllerSysApiExpert_16_2 {

using UpdateIdentifier = std::array<std::uint8_t, 16>;

// Safe from any thread; two calls never give the same identifier in one process.
UpdateIdentifier NewIdentifier();

// "{" bytes 3..0 "-" 5,4 "-" 7,6 "-" 8,9 "-" 10..15 "}", upper-case hexadecimal: 38 characters.
std::string IdentifierText(const UpdateIdentifier& identifier);

// The settings file that says how long the interface address list is reused.
inline constexpr const char* kIdentifierSettingsFile = "/etc/qxonic/plexo.ini";
inline constexpr std::uint32_t kDefaultAdapterCacheSeconds = 10;

// Section "Shared", key "LocalAdapterCacheTimeoutSeconds" of the given file;
// the default when the file or the value is missing or does not read.
std::uint32_t ReadAdapterCacheTimeoutSeconds(const std::string& settingsFile);

// The hardware address of every link-layer interface, as "xx:xx:xx:xx:xx:xx".
std::vector<std::string> ReadAdapterHardwareAddresses();

// The node bytes from the first address that is not all zeros; false when there
// is none or its text does not read.
bool NodeFromAddresses(const std::vector<std::string>& addresses, std::array<std::uint8_t, 6>& node);

// The interface address list, read again only once it is older than its lifetime.
class AdapterAddressCache {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Reader = std::function<std::vector<std::string>()>;

  AdapterAddressCache(std::chrono::seconds lifetime, Reader reader, Clock clock);

  std::vector<std::string> Addresses();

 private:
  std::mutex mutex_;
  std::chrono::seconds lifetime_;
  Reader reader_;
  Clock clock_;
  std::vector<std::string> addresses_;
  std::chrono::steady_clock::time_point readAt_{};
  bool valid_ = false;
};

}  // namespace nQxControllerSysApiExpert_16_2
