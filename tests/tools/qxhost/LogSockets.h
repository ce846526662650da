// Sockets a test binds where qxhost sends its log (the journal's socket, /dev/log),
// and the journal's native datagrams read back as fields.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qxhosttest {

// A datagram socket bound at `path`, non-blocking; -1 when it cannot be made.
int Listen(const std::string& path);

// Every datagram waiting on fd.
std::vector<std::string> Datagrams(int fd);

// The journal's native form: NAME=value lines, or NAME, a 64-bit little-endian
// length and the bytes, for values with a newline.
std::map<std::string, std::string> JournalFields(const std::string& datagram);

}  // namespace qxhosttest
