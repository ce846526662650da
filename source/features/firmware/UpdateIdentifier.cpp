/*
 * Builds 16-byte identifiers from a timestamp, a clock sequence and six node bytes, and writes
 * them as text. NewIdentifier first takes the timestamp and sequence from one process-wide state,
 * then the node from a cached list of interface addresses, or from std::rand when that list gives
 * none. Both shared objects are made at first use and have their own locks, which are taken one
 * after the other, not nested.
 */
#include "source/features/firmware/UpdateIdentifier.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "settings/IniSettingsReader.h"

namespace nQxControllerSysApiExpert_16_2 {

namespace {

constexpr std::uint64_t kTimestampMask = (std::uint64_t{1} << 60) - 1;
constexpr std::uint64_t kTimestampBase = 5749056000000000ULL;
constexpr std::uint16_t kClockSequenceMask = 0x3FFF;

std::int64_t Read100ns(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 10000000 + now.tv_nsec / 100;
}

// The identifier's clock: monotonic, so it never steps back within the process,
// but placed on the wall clock once at the first call.
class IdentifierClock {
 public:
  IdentifierClock() : offset_(Read100ns(CLOCK_REALTIME) - Read100ns(CLOCK_MONOTONIC)) {}

  std::uint64_t Now() const {
    const std::uint64_t ticks = static_cast<std::uint64_t>(Read100ns(CLOCK_MONOTONIC) + offset_);
    return (ticks + kTimestampBase) & kTimestampMask;
  }

 private:
  std::int64_t offset_;
};

// Process-wide generator state. Callers reach it under different locks of
// their own, so it keeps a lock of its own.
class IdentifierState {
 public:
  IdentifierState() {
    // One tick behind, so the first Next need not wait for the clock to move.
    last_ = clock_.Now() - 1;
    const unsigned r1 = static_cast<unsigned>(std::rand());
    const unsigned r2 = static_cast<unsigned>(std::rand());
    // The low six bits of r1 become the upper part and the low byte of r2 the lower; the mask
    // drops the rest.
    clockSequence_ = static_cast<std::uint16_t>(((r1 << 8) + (r2 & ~0xFF00u)) & kClockSequenceMask);
  }

  // A timestamp not used before in this process, with the clock sequence for it.
  void Next(std::uint64_t& timestamp, std::uint16_t& clockSequence) {
    const std::lock_guard<std::mutex> hold(mutex_);
    std::uint64_t now = clock_.Now();
    // Two calls can fall within one 100 ns tick. The lock stays held during the wait, so other
    // callers queue behind this one.
    while (now == last_) {
      sched_yield();
      now = clock_.Now();
    }
    // A smaller timestamp may have been used before, so a new sequence number keeps the pair
    // distinct.
    if (now < last_) clockSequence_ = static_cast<std::uint16_t>((clockSequence_ + 1) & kClockSequenceMask);
    last_ = now;
    timestamp = now;
    clockSequence = clockSequence_;
  }

 private:
  std::mutex mutex_;
  IdentifierClock clock_;
  std::uint64_t last_ = 0;
  std::uint16_t clockSequence_ = 0;
};

IdentifierState& ProcessIdentifierState() {
  static IdentifierState state;
  return state;
}

AdapterAddressCache& ProcessAdapterCache() {
  // The timeout is read once, when the cache is made; a later change to the file has no effect in
  // this process.
  static AdapterAddressCache cache(std::chrono::seconds(ReadAdapterCacheTimeoutSeconds(kIdentifierSettingsFile)),
                                   &ReadAdapterHardwareAddresses, [] { return std::chrono::steady_clock::now(); });
  return cache;
}

struct FreeInterfaceList {
  void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

// Closes the socket on every return path. Copying is barred because two owners would close the
// same descriptor twice.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const noexcept { return fd_; }

 private:
  int fd_;
};

std::array<std::uint8_t, 6> RandomNode() {
  std::array<std::uint8_t, 6> node{};
  node[0] = static_cast<std::uint8_t>(std::rand() | 0x80);
  for (std::size_t i = 1; i < node.size(); ++i) node[i] = static_cast<std::uint8_t>(std::rand() & 0xFF);
  return node;
}

}  // namespace

UpdateIdentifier NewIdentifier() {
  std::uint64_t timestamp = 0;
  std::uint16_t clockSequence = 0;
  ProcessIdentifierState().Next(timestamp, clockSequence);

  UpdateIdentifier id{};
  const std::uint32_t low = static_cast<std::uint32_t>(timestamp);
  const std::uint16_t mid = static_cast<std::uint16_t>(timestamp >> 32);
  const std::uint16_t high = static_cast<std::uint16_t>(0x1000 | ((timestamp >> 48) & 0x0FFF));
  // The time fields are stored low byte first and IdentifierText turns them round: timestamp
  // 0x1EF0123456789AB gives bytes AB 89 67 45 23 01 EF 11 and a text that starts
  // {456789AB-0123-11EF-.
  for (int i = 0; i < 4; ++i) id[i] = static_cast<std::uint8_t>(low >> (8 * i));
  id[4] = static_cast<std::uint8_t>(mid);
  id[5] = static_cast<std::uint8_t>(mid >> 8);
  id[6] = static_cast<std::uint8_t>(high);
  id[7] = static_cast<std::uint8_t>(high >> 8);
  // The sequence has 14 bits, so its high byte is at most 0x3F and the two top bits are free for
  // the variant. It is stored high byte first, as the text shows it.
  id[8] = static_cast<std::uint8_t>((clockSequence >> 8) | 0x80);
  id[9] = static_cast<std::uint8_t>(clockSequence & 0xFF);

  std::array<std::uint8_t, 6> node{};
  // A fallback node is not kept: each identifier that needs one draws its own.
  if (!NodeFromAddresses(ProcessAdapterCache().Addresses(), node)) node = RandomNode();
  std::memcpy(id.data() + 10, node.data(), node.size());
  return id;
}

std::string IdentifierText(const UpdateIdentifier& identifier) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Byte order of the text; -1 is a hyphen.
  static constexpr int kOrder[] = {3, 2, 1, 0, -1, 5, 4, -1, 7, 6, -1, 8, 9, -1, 10, 11, 12, 13, 14, 15};
  std::string text;
  text.reserve(38);
  text += '{';
  for (const int index : kOrder) {
    if (index < 0) {
      text += '-';
      continue;
    }
    const std::uint8_t byte = identifier[static_cast<std::size_t>(index)];
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  text += '}';
  return text;
}

std::uint32_t ReadAdapterCacheTimeoutSeconds(const std::string& settingsFile) {
  std::uint32_t seconds = kDefaultAdapterCacheSeconds;
  qx::util::IniSettingsReader reader(settingsFile, "Shared");
  if (!reader.GetU32("Shared", "LocalAdapterCacheTimeoutSeconds", seconds)) return kDefaultAdapterCacheSeconds;
  return seconds;
}

std::vector<std::string> ReadAdapterHardwareAddresses() {
  std::vector<std::string> addresses;
  ifaddrs* raw = nullptr;
  // A failure here or at the socket gives an empty list, which leads NewIdentifier to the fallback
  // node.
  if (getifaddrs(&raw) != 0) return addresses;
  const std::unique_ptr<ifaddrs, FreeInterfaceList> list(raw);
  const FileDescriptor socketFd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (socketFd.get() < 0) return addresses;

  for (const ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
    // An interface can appear several times, once per address; only its AF_PACKET entry counts, so
    // its IP addresses add no duplicates.
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET || entry->ifa_name == nullptr) continue;
    ifreq request{};
    const std::size_t nameLength = strnlen(entry->ifa_name, IFNAMSIZ);
    if (nameLength >= IFNAMSIZ) continue;  // the kernel could not name it either
    std::memcpy(request.ifr_name, entry->ifa_name, nameLength);
    if (ioctl(socketFd.get(), SIOCGIFHWADDR, &request) != 0) continue;
    const auto* bytes = reinterpret_cast<const unsigned char*>(request.ifr_hwaddr.sa_data);
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4],
                  bytes[5]);
    addresses.emplace_back(text);
  }
  return addresses;
}

bool NodeFromAddresses(const std::vector<std::string>& addresses, std::array<std::uint8_t, 6>& node) {
  for (const std::string& address : addresses) {
    if (address == "00:00:00:00:00:00") continue;
    unsigned values[6] = {};
    char extra = 0;
    // The final %c catches trailing text: anything after the sixth pair makes the count 7 and the
    // address is refused.
    const int read = std::sscanf(address.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &values[0], &values[1], &values[2],
                                 &values[3], &values[4], &values[5], &extra);
    // The first address that is not all zeros decides; when it does not read, later ones are not
    // tried.
    if (read != 6) return false;
    for (std::size_t i = 0; i < node.size(); ++i) node[i] = static_cast<std::uint8_t>(values[i]);
    return true;
  }
  return false;
}

AdapterAddressCache::AdapterAddressCache(std::chrono::seconds lifetime, Reader reader, Clock clock)
    : lifetime_(lifetime), reader_(std::move(reader)), clock_(std::move(clock)) {}

std::vector<std::string> AdapterAddressCache::Addresses() {
  // Held while the reader runs, so two callers never refresh the list at the same time.
  const std::lock_guard<std::mutex> hold(mutex_);
  const auto now = clock_();
  // An age equal to the lifetime still counts as fresh: with 10 seconds, the list is reused at
  // exactly 10 and read again just after. An empty list is kept for as long as a full one.
  if (!valid_ || now - readAt_ > lifetime_) {
    addresses_ = reader_();
    readAt_ = now;
    valid_ = true;
  }
  return addresses_;
}

}  // namespace nQxControllerSysApiExpert_16_2
