// qxhost's own lock for the commands that talk to the controller at length
// (update, selftest): one at a time on the machine, whatever the plug-in's mode.
// The kernel lock (an open-file-description lock on <run>/update.lock) is what
// counts, so a crashed holder leaves nothing held; the file's text only says who
// holds it, and a text without a lock behind it is stale. The file is the lock
// group's alone (a read lock by anyone else would block the holder); others
// learn whether it is held from the kernel's list of locks.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/common/UniqueFd.h"
#include "tools/qxhost/output/HostFailure.h"

namespace qxhost {

struct UpdateLockRecord {
  std::int64_t pid = 0;
  std::string command;
  std::string item;
  std::string file;
  std::int64_t started = 0;  // seconds since the epoch
  std::int32_t state = 0;    // the item's update state as the holder last saw it
};

enum class LockHolding { kFree, kHeld, kStale, kUnreadable };

struct UpdateLockView {
  LockHolding holding = LockHolding::kFree;
  bool described = false;  // `record` was read from the file
  bool hidden = false;     // this user may not read the record: only whether it is held is known
  UpdateLockRecord record;
  std::string problem;  // kUnreadable: why
};

class UpdateLock {
 public:
  // Takes the lock at once or raises HostFailure: kBusy naming the holder, or a
  // permission failure when the lock file cannot be opened.
  UpdateLock(const std::string& command, const std::string& item, const std::string& file);
  // Clears the record before the kernel lock goes with the descriptor.
  ~UpdateLock();
  UpdateLock(const UpdateLock&) = delete;
  UpdateLock& operator=(const UpdateLock&) = delete;

  // Rewrites the record with the state the item is in now: 0, or -errno when
  // the record could not be written (the kernel lock stays held all the same).
  int SetState(std::int32_t state);

 private:
  int Write();

  qxtools::UniqueFd file_;
  UpdateLockRecord record_;
};

std::string UpdateLockPath();
// The failure of a command that finds an update or a self test running (or cannot tell).
HostFailure Busy(const std::string& detail);
// What any process can tell about the lock; never raises.
UpdateLockView ReadUpdateLock();
// "pid 123, update of fw.bin on ITEM, since 2026-01-01 10:00:00 UTC (12 s)"
std::string DescribeHolder(const UpdateLockRecord& record);
nlohmann::json LockViewJson(const UpdateLockView& view);
const char* HoldingName(LockHolding holding);

}  // namespace qxhost
