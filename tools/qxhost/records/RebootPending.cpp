/*
 * Leaves word of a waiting reboot in three places and reads the tool's own record back. The three
 * writes are independent: each returns "" or a note ending in "; ", and MarkRebootPending joins
 * the notes. On reading, the file's presence counts for more than its text, so a damaged record
 * still yields a pending reboot with default fields.
 */
#include "tools/qxhost/records/RebootPending.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/common/WriteAll.h"
#include "tools/qxhost/records/RecordFile.h"
#include "tools/qxhost/records/StateFolders.h"
#include "tools/qxhost/records/StateText.h"

namespace qxhost {

namespace {

constexpr std::size_t kMaxPackageList = 64 * 1024;
constexpr int kPublicFile = 0644;

std::string FailureNote(const std::string& what, int error) { return what + ": " + std::strerror(error) + "; "; }

std::string WriteRecord(const PendingReboot& pending) {
  const std::string problem =
      ReplaceRecord(RunFolder(), RebootPendingPath(),
                    PendingJson(pending).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
  return problem.empty() ? problem : problem + "; ";
}

// Opening with a create mode is enough, because the file's presence is the message; nothing is
// written and existing text stays.
std::string TouchRebootRequired() {
  const RecordOpen file = OpenRecord(RebootRequiredFile(), O_WRONLY, kPublicFile);
  return file.fd ? "" : file.problem + "; ";
}

// Named once, however many updates wait; the lock keeps two tools from both adding it.
std::string AddPackage() {
  const std::string path = RebootRequiredPackagesFile();
  const RecordOpen file = OpenRecord(path, O_RDWR | O_APPEND, kPublicFile);
  if (!file.fd) return file.problem + "; ";
  // Anyone may read the list and so hold a lock on it: add the name all the same.
  const bool locked = LockBriefly(file.fd.get(), LOCK_EX);
  const std::string unlocked = locked ? "" : "another process holds a lock on " + path + "; added without it; ";
  // The newline put in front lets the first line match like the others, and the search takes whole
  // lines: a longer name that merely begins with the package's does not count.
  const std::string list = "\n" + ReadBounded(file.fd.get(), kMaxPackageList);
  if (list.find(std::string("\n") + kPackageName + "\n") != std::string::npos) return unlocked;
  std::string line = std::string(kPackageName) + "\n";
  // A size of 1 is just the added newline, an empty file. A list "abc" without a final newline
  // gets "\nqxcntsae\n", so the two names do not run together.
  if (list.size() > 1 && list.back() != '\n') line = "\n" + line;
  if (const int wrote = qxtools::WriteAll(file.fd.get(), line); wrote != 0) return FailureNote("write " + path, -wrote);
  return unlocked;
}

}  // namespace

std::string RebootPendingPath() { return RunFolder() + "/reboot-pending"; }

std::string MarkRebootPending(const PendingReboot& pending) {
  std::string problems = WriteRecord(pending) + TouchRebootRequired() + AddPackage();
  // Cuts the last note's "; ", which is why each helper must end its note with exactly those two
  // characters.
  if (!problems.empty()) problems.resize(problems.size() - 2);
  return problems;
}

std::optional<PendingReboot> ReadRebootPending() {
  if (!CheckStateFolder(RunFolder()).empty()) return std::nullopt;
  const RecordOpen file = OpenRecord(RebootPendingPath(), O_RDONLY);
  if (!file.fd) return std::nullopt;
  // Bad JSON gives a discarded value here instead of an exception, and the object check below
  // catches it. A record cut at the size limit ends the same way.
  const nlohmann::json parsed = nlohmann::json::parse(ReadBounded(file.fd.get(), kMaxRecordBytes), nullptr, false);
  // Whatever the text, the file says a reboot is pending.
  PendingReboot pending;
  if (!parsed.is_object()) return pending;
  // Fields are filled in this order, so those read before one of the wrong type keep their values
  // and the rest stay at their defaults.
  try {
    pending.item = parsed.value("item", std::string());
    pending.file = parsed.value("file", std::string());
    pending.version = parsed.value("version", std::string());
    pending.since = parsed.value("since", std::int64_t{0});
    pending.pid = parsed.value("pid", std::int64_t{0});
  } catch (const nlohmann::json::exception&) {
    // A field of the wrong type: the record still says a reboot is pending.
  }
  return pending;
}

nlohmann::json PendingJson(const PendingReboot& pending) {
  return {{"item", pending.item},
          {"file", pending.file},
          {"version", pending.version},
          {"since", pending.since},
          {"pid", pending.pid}};
}

}  // namespace qxhost
