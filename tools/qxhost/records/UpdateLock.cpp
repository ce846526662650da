#include "tools/qxhost/records/UpdateLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <sstream>

#include "source/ConfigurationMarker.h"
#include "tools/common/ExitCode.h"
#include "tools/qxhost/output/HostFailure.h"
#include "tools/qxhost/records/RecordFile.h"
#include "tools/qxhost/records/StateFolders.h"
#include "tools/qxhost/records/StateText.h"

namespace qxhost {

namespace {

// Only the lock's users may open it: a read lock by anyone else would block them.
constexpr int kLockFileMode = 0660;
constexpr unsigned kFolderMode = 0755;
// A lock file replaced between opening and locking is opened again, this often.
constexpr int kReplacedAttempts = 8;

// Whether the kernel lists a write lock on the file (for a user who may not open
// it): the lock is what counts, and /proc/locks tells anyone.
std::optional<bool> WriteLockListed(const struct stat& file, std::string& problem) {
  const qxtools::UniqueFd locks(::open("/proc/locks", O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!locks) {
    problem = std::string("open /proc/locks: ") + std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(locks.get(), buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      problem = std::string("read /proc/locks: ") + std::strerror(errno);
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  char device[64];
  std::snprintf(device, sizeof device, " %02x:%02x:%llu ", major(file.st_dev), minor(file.st_dev),
                static_cast<unsigned long long>(file.st_ino));
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // "1: OFDLCK ADVISORY WRITE -1 fe:00:1234 0 EOF"; a waiter's line has "->".
    if (line.find("->") == std::string::npos && line.find(" WRITE ") != std::string::npos &&
        line.find(device) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// For a user who may not open the lock file: held or free, never described.
UpdateLockView TestLockFromOutside(const std::string& path) {
  UpdateLockView view;
  view.hidden = true;
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    view.holding = LockHolding::kUnreadable;
    view.problem = path + " cannot be examined by this user";
    return view;
  }
  const std::optional<bool> held = WriteLockListed(status, view.problem);
  if (!held) {
    view.holding = LockHolding::kUnreadable;
  } else if (*held) {
    view.holding = LockHolding::kHeld;
  }
  return view;
}

bool LockedByOther(int fd, bool& locked) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_GETLK, &probe) != 0) return false;
  locked = probe.l_type != F_UNLCK;
  return true;
}

bool ParseRecord(const std::string& text, UpdateLockRecord& record) {
  const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  if (!parsed.is_object()) return false;
  try {
    record.pid = parsed.value("pid", std::int64_t{0});
    record.command = parsed.value("command", std::string());
    record.item = parsed.value("item", std::string());
    record.file = parsed.value("file", std::string());
    record.started = parsed.value("started", std::int64_t{0});
    record.state = parsed.value("state", std::int32_t{0});
  } catch (const nlohmann::json::exception&) {
    return false;  // a field of the wrong type: the record says nothing usable
  }
  return true;
}

std::string RecordText(const UpdateLockRecord& record) {
  return nlohmann::json{{"pid", record.pid},   {"command", record.command}, {"item", record.item},
                        {"file", record.file}, {"started", record.started}, {"state", record.state}}
             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
         "\n";
}

// Why root cannot use the lock at `path`, in the operator's words.
std::string RootLockProblem(int error, const std::string& path) {
  switch (error) {
    case ELOOP:
      return path + " is a symbolic link";
    case EISDIR:
      return path + " is a folder";
    case ENOTDIR:
      return "a folder on the way to " + path + " is not a folder";
    case EROFS:
      return path + " lies on a read-only file system";
    case ENOSPC:
    case EDQUOT:
      return "the file system of " + path + " is full";
    default:
      return path + ": " + std::strerror(error);
  }
}

[[noreturn]] void PermissionFailure(int error, const std::string& step, const std::string& path) {
  if (::geteuid() == 0) {
    // Root may open anything: the file or its folder is what is wrong.
    throw HostFailure(E_FAIL, qxtools::ExitCode::kFileError, step + ": " + std::strerror(error),
                      "qxhost cannot use its update lock: " + RootLockProblem(error, path) +
                          ". It must be a plain file in a writable folder; remove or repair it.");
  }
  // Without the marker only root may update at all: say that, not the lock's folder.
  const bool marker = nQxControllerSysApiExpert_16_2::ConfigurationMarkerPresent();
  throw HostFailure(QX_E_URI_UNAUTHORIZED, qxtools::ExitCode::kRefused, step + ": " + std::strerror(error),
                    marker ? "qxhost cannot open its update lock; run it as root, or as a member of the group that "
                             "may write " +
                                 RunFolder() + " (on a test machine: qxlatch)."
                           : "Without the marker file " +
                                 std::string(nQxControllerSysApiExpert_16_2::kConfigurationMarker) +
                                 " only root may update the firmware "
                                 "or run the self test; run qxhost as root (for example with sudo).");
}

}  // namespace

HostFailure Busy(const std::string& detail) {
  return HostFailure(QX_E_FW_WRONG_STATE, qxtools::ExitCode::kBusy, detail,
                     "Another qxhost update or self test is running; try again when it has finished "
                     "(`qxhost status` shows it).");
}

std::string UpdateLockPath() { return RunFolder() + "/update.lock"; }

UpdateLock::UpdateLock(const std::string& command, const std::string& item, const std::string& file) {
  const std::string path = UpdateLockPath();
  if (const int made = MakeFolders(RunFolder(), kFolderMode); made != 0)
    PermissionFailure(-made, "mkdir " + RunFolder(), RunFolder());
  if (const std::string unsafe = CheckStateFolder(RunFolder()); !unsafe.empty()) {
    throw HostFailure(E_FAIL, qxtools::ExitCode::kRefused, unsafe,
                      "qxhost keeps its update lock only in a real folder of root's that nobody else can empty; "
                      "mend " + RunFolder() + " or remove it so that qxhost makes it again.");
  }
  // Locked, then checked that the name still leads to it: a lock on a file
  // that was removed or replaced meanwhile keeps nobody out.
  for (int attempt = 1;; ++attempt) {
    RecordOpen opened = OpenRecord(path, O_RDWR, kLockFileMode);
    if (!opened.fd && opened.error == EINVAL) {
      throw HostFailure(E_FAIL, qxtools::ExitCode::kRefused, opened.problem, path + " is not a plain file; remove it.");
    }
    if (!opened.fd) PermissionFailure(opened.error, "open " + path, path);
    struct flock request {};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;
    if (::fcntl(opened.fd.get(), F_OFD_SETLK, &request) != 0) {
      if (errno != EAGAIN && errno != EACCES) PermissionFailure(errno, "lock " + path, path);
      UpdateLockRecord holder;
      const bool described = ParseRecord(ReadBounded(opened.fd.get(), kMaxRecordBytes), holder);
      throw Busy("update lock " + path + " held by " + (described ? DescribeHolder(holder) : "an unknown process"));
    }
    if (StillNamedBy(opened.fd.get(), path)) {
      file_ = std::move(opened.fd);
      break;
    }
    if (attempt == kReplacedAttempts) throw Busy("update lock " + path + " is replaced again and again");
  }
  // Under the folder's sticky bit only the file's owner may remove it: root's
  // lock in a file of a member's would be theirs to free.
  struct stat status {};
  if (::geteuid() == 0 && ::fstat(file_.get(), &status) == 0 && status.st_uid != 0 &&
      ::fchown(file_.get(), 0, static_cast<gid_t>(-1)) != 0) {
    PermissionFailure(errno, "chown " + path, path);
  }
  record_.pid = ::getpid();
  record_.command = command;
  record_.item = item;
  record_.file = file;
  record_.started = static_cast<std::int64_t>(std::time(nullptr));
  if (const int written = Write(); written != 0) {
    throw HostFailure(E_FAIL, qxtools::ExitCode::kFileError, "write " + path + ": " + std::strerror(-written),
                      "qxhost cannot write its update lock's record " + path + " (" + std::strerror(-written) +
                          "); make room on that file system (or repair it) and try again.");
  }
}

UpdateLock::~UpdateLock() {
  // Empty while still locked, so no reader takes a finished run for a stale one.
  if (::ftruncate(file_.get(), 0) != 0) {
    // The lock ends with the descriptor all the same; a leftover text reads as stale.
  }
}

int UpdateLock::SetState(std::int32_t state) {
  if (record_.state == state) return 0;
  record_.state = state;
  return Write();
}

int UpdateLock::Write() { return Overwrite(file_.get(), RecordText(record_)); }

UpdateLockView ReadUpdateLock() {
  UpdateLockView view;
  const std::string path = UpdateLockPath();
  if (view.problem = CheckStateFolder(RunFolder()); !view.problem.empty()) {
    view.holding = LockHolding::kUnreadable;
    return view;
  }
  const RecordOpen opened = OpenRecord(path, O_RDONLY);
  if (opened.error == EACCES) return TestLockFromOutside(path);
  if (!opened.fd) {
    if (opened.error != ENOENT) {
      view.holding = LockHolding::kUnreadable;
      view.problem = opened.problem;
    }
    return view;
  }
  const int file = opened.fd.get();
  bool locked = false;
  if (!LockedByOther(file, locked)) {
    view.holding = LockHolding::kUnreadable;
    view.problem = path + " is not a lockable plain file";
    return view;
  }
  const std::string text = ReadBounded(file, kMaxRecordBytes);
  view.described = ParseRecord(text, view.record);
  if (locked) {
    view.holding = LockHolding::kHeld;
  } else if (!text.empty()) {
    view.holding = LockHolding::kStale;
  }
  return view;
}

std::string DescribeHolder(const UpdateLockRecord& record) {
  const std::int64_t elapsed = static_cast<std::int64_t>(std::time(nullptr)) - record.started;
  std::string text = "pid " + std::to_string(record.pid) + ", " + record.command;
  if (!record.file.empty()) text += " of " + record.file;
  if (!record.item.empty()) text += " on " + record.item;
  return text + ", since " + UtcText(static_cast<std::time_t>(record.started)) + " (" + std::to_string(elapsed) + " s)";
}

const char* HoldingName(LockHolding holding) {
  switch (holding) {
    case LockHolding::kFree:
      return "free";
    case LockHolding::kHeld:
      return "held";
    case LockHolding::kStale:
      return "stale";
    case LockHolding::kUnreadable:
      return "unreadable";
  }
  return "unreadable";
}

nlohmann::json LockViewJson(const UpdateLockView& view) {
  nlohmann::json body{{"path", UpdateLockPath()}, {"holding", HoldingName(view.holding)}};
  if (view.described) {
    body["pid"] = view.record.pid;
    body["command"] = view.record.command;
    body["item"] = view.record.item;
    body["file"] = view.record.file;
    body["started"] = view.record.started;
    body["elapsed_seconds"] = static_cast<std::int64_t>(std::time(nullptr)) - view.record.started;
    body["state"] = view.record.state;
  }
  if (!view.problem.empty()) body["problem"] = view.problem;
  return body;
}

}  // namespace qxhost
