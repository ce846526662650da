/*
 * Gives a test the receiving end of a log socket: a bound, non-blocking socket collects what is
 * sent to it, is drained one datagram at a time, and a journal datagram can then be split into its
 * fields.
 */
#include "tests/tools/qxhost/LogSockets.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>

namespace qxhosttest {

int Listen(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (fd < 0 || path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  ::chmod(path.c_str(), 0666);
  return fd;
}

std::vector<std::string> Datagrams(int fd) {
  std::vector<std::string> all;
  std::string buffer(256 * 1024, '\0');
  for (;;) {
    const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
    // On a non-blocking socket recv gives -1 once nothing waits, which ends the loop; an empty
    // datagram gives 0 and is kept.
    if (got < 0) return all;
    all.emplace_back(buffer.data(), static_cast<std::size_t>(got));
  }
}

std::map<std::string, std::string> JournalFields(const std::string& datagram) {
  std::map<std::string, std::string> fields;
  std::size_t at = 0;
  while (at < datagram.size()) {
    const std::size_t end = datagram.find('\n', at);
    if (end == std::string::npos) break;
    const std::string line = datagram.substr(at, end - at);
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) {
      fields[line.substr(0, equals)] = line.substr(equals + 1);
      at = end + 1;
      continue;
    }
    std::uint64_t length = 0;
    if (end + 1 + 8 > datagram.size()) break;
    for (int i = 7; i >= 0; --i) length = (length << 8) | static_cast<unsigned char>(datagram[end + 1 + i]);
    if (end + 9 + length > datagram.size()) break;
    fields[line] = datagram.substr(end + 9, length);
    // With "MESSAGE" at the start, end is 7, the length fills bytes 8 to 15 and a 3-byte value
    // starts at 7 + 9 = 16; its closing newline is byte 19, so the next field starts at 20.
    at = end + 9 + length + 1;
  }
  return fields;
}

}  // namespace qxhosttest
