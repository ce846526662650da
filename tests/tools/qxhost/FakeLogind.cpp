// A stand-in for logind's Manager on a bus the test runs: answers Inhibit with
// the writing end of a pipe, as logind does, and records in the file argv[1]
// each request and the moment its holder lets the lock go (the pipe's end).
#include <fcntl.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

FILE* gRecord = nullptr;
std::vector<int> gLocks;  // the reading ends, one per lock held

void Record(const std::string& line) {
  std::fputs((line + "\n").c_str(), gRecord);
  std::fflush(gRecord);
}

int Inhibit(sd_bus_message* call, void*, sd_bus_error*) {
  const char* what = nullptr;
  const char* who = nullptr;
  const char* why = nullptr;
  const char* mode = nullptr;
  int result = sd_bus_message_read(call, "ssss", &what, &who, &why, &mode);
  if (result < 0) return result;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return -errno;
  Record(std::string("taken what=") + what + " who=" + who + " mode=" + mode + " why=" + why);
  gLocks.push_back(ends[0]);
  result = sd_bus_reply_method_return(call, "h", ends[1]);
  ::close(ends[1]);  // the reply carries its own copy
  return result;
}

const sd_bus_vtable kManager[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Inhibit", "ssss", "h", Inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || (gRecord = std::fopen(argv[1], "a")) == nullptr) return 2;
  sd_bus* bus = nullptr;
  sd_bus_slot* slot = nullptr;
  if (sd_bus_open_system(&bus) < 0 ||
      sd_bus_add_object_vtable(bus, &slot, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", kManager,
                               nullptr) < 0 ||
      sd_bus_request_name(bus, "org.freedesktop.login1", 0) < 0) {
    Record("failed to serve on the bus");
    return 1;
  }
  Record("ready");
  for (;;) {
    int result = 0;
    while ((result = sd_bus_process(bus, nullptr)) > 0) {
    }
    if (result < 0) break;  // the bus went away
    std::vector<pollfd> watched = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0}};
    for (const int fd : gLocks) watched.push_back({fd, POLLIN, 0});
    if (::poll(watched.data(), watched.size(), 100) < 0 && errno != EINTR) break;
    for (std::size_t i = 1; i < watched.size(); ++i) {
      if ((watched[i].revents & (POLLHUP | POLLIN)) == 0) continue;
      Record("released");
      ::close(watched[i].fd);
      gLocks.erase(gLocks.begin() + static_cast<std::ptrdiff_t>(i - 1));
      break;  // the indices moved; look again
    }
  }
  sd_bus_slot_unref(slot);
  sd_bus_flush_close_unref(bus);
  return 0;
}
