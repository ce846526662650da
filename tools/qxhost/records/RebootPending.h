// A firmware update that waits for a reboot, told to every later process: the
// tool's own record <run>/reboot-pending (read by status and update) and the
// machine's /run/reboot-required with the package named in its .pkgs list.
// /run is a tmpfs, so all of it goes when the machine boots.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace qxhost {

struct PendingReboot {
  std::string item;
  std::string file;
  std::string version;     // the version the file carries, as far as known
  std::int64_t since = 0;  // seconds since the epoch
  std::int64_t pid = 0;
};

std::string RebootPendingPath();
// Each file a problem; the messages of those that could not be written.
std::string MarkRebootPending(const PendingReboot& pending);
// The record, when there is a readable one.
std::optional<PendingReboot> ReadRebootPending();
nlohmann::json PendingJson(const PendingReboot& pending);

}  // namespace qxhost
