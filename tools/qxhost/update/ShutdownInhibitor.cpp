/*
 * Asks logind over the system bus to block shutdown and sleep, and keeps the descriptor it answers
 * with; the block lasts as long as a copy of that descriptor is open. A bus or logind failure is
 * not raised: the constructor returns with fd_ empty and the cause in why_.
 */
#include "tools/qxhost/update/ShutdownInhibitor.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace qxhost {

namespace {

// A logind that does not answer must not delay the update for long.
constexpr std::uint64_t kCallTimeoutUsec = 3'000'000;

struct BusUnref {
  void operator()(sd_bus* bus) const noexcept { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
  void operator()(sd_bus_message* message) const noexcept { sd_bus_message_unref(message); }
};
class BusError {
 public:
  BusError() = default;
  ~BusError() { sd_bus_error_free(&error_); }
  BusError(const BusError&) = delete;
  BusError& operator=(const BusError&) = delete;
  sd_bus_error* get() { return &error_; }
  // Prefers the bus error's name and message; a failure that set none falls back to the negative
  // errno in `result`.
  std::string Text(int result) const {
    if (sd_bus_error_is_set(&error_)) return std::string(error_.name) + ": " + (error_.message ? error_.message : "");
    return std::strerror(-result);
  }

 private:
  sd_bus_error error_ = SD_BUS_ERROR_NULL;
};

}  // namespace

ShutdownInhibitor::ShutdownInhibitor(const std::string& reason) {
  sd_bus* opened = nullptr;
  int result = sd_bus_open_system(&opened);
  // Owned before the check, so every return closes it; declared before the error and the reply, it
  // is destroyed after them.
  const std::unique_ptr<sd_bus, BusUnref> bus(opened);
  if (result < 0) {
    why_ = std::string("the system bus cannot be reached: ") + std::strerror(-result);
    return;
  }
  sd_bus_set_method_call_timeout(bus.get(), kCallTimeoutUsec);
  BusError error;
  sd_bus_message* answer = nullptr;
  result = sd_bus_call_method(bus.get(), "org.freedesktop.login1", "/org/freedesktop/login1",
                              "org.freedesktop.login1.Manager", "Inhibit", error.get(), &answer, "ssss",
                              "shutdown:sleep", "qxhost", reason.c_str(), "block");
  const std::unique_ptr<sd_bus_message, MessageUnref> reply(answer);
  if (result < 0) {
    why_ = "logind did not grant an inhibitor: " + error.Text(result);
    return;
  }
  int fd = -1;
  // A message with nothing left to read gives 0, not an error; fd then stays -1 and the copy below
  // fails with EBADF.
  result = sd_bus_message_read(reply.get(), "h", &fd);
  if (result < 0) {
    why_ = std::string("logind's answer holds no lock: ") + std::strerror(-result);
    return;
  }
  // The message owns its descriptor; keep a copy of our own.
  fd_.reset(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
  if (!fd_) why_ = std::string("the inhibitor cannot be kept: ") + std::strerror(errno);
}

}  // namespace qxhost
