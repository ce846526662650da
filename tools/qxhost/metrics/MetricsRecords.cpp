/*
 * Reads the update lock, the pending reboot and the history, and adds what each tells as gauges.
 * The lock is read first because it is used twice: for its own families, and by FindLastRun to
 * tell a run still in progress from one that ended without an outcome. FindLastRun rebuilds runs
 * from separate start and end entries, and AddLastRun exports the one it picks for each command. A
 * lock or history that cannot be read adds to the returned problems while the other records are
 * still exported.
 */
#include "tools/qxhost/metrics/MetricsRecords.h"

#include <sys/stat.h>

#include "tools/qxhost/records/History.h"
#include "tools/qxhost/records/RebootPending.h"
#include "tools/qxhost/records/Verification.h"

namespace qxhost {

namespace {

// An update skipped counts as a success, while any other command succeeds only with "passed". An
// empty result is a failure for both.
bool Succeeded(const std::string& command, const std::string& result) {
  if (command == "update") return result == "applied" || result == "skipped";
  return result == "passed";
}

void AddLock(const UpdateLockView& lock, MetricsExposition& out) {
  out.Add("qxcntsae_update_lock_held", "1 while a qxhost update or self test holds the update lock.",
          lock.holding == LockHolding::kHeld ? 1 : 0);
  out.Add("qxcntsae_update_lock_stale",
          "1 when the update lock's record was left by a process that ended without finishing.",
          lock.holding == LockHolding::kStale ? 1 : 0);
  // The holder's details are exported only for a lock that is held and whose record could be read;
  // otherwise the two flags above are all there is.
  if (lock.holding != LockHolding::kHeld || !lock.described) return;
  const MetricLabels labels = {{"command", lock.record.command}, {"item", lock.record.item}};
  out.Add("qxcntsae_update_lock_holder_state",
          "The firmware update state the update lock's holder last saw (the numbers of qxcntsae_update_state).",
          lock.record.state, labels);
  out.Add("qxcntsae_update_lock_started_timestamp_seconds", "When the update lock's holder began.",
          static_cast<double>(lock.record.started), labels);
}

void AddReboot(MetricsExposition& out) {
  const std::optional<PendingReboot> pending = ReadRebootPending();
  out.Add("qxcntsae_reboot_pending", "1 when an applied firmware update waits for the machine to reboot.",
          pending ? 1 : 0);
  if (!pending) return;
  std::int64_t since = pending->since;
  // A record without its time was still written when the update was applied.
  struct stat status {};
  // The record file's modification time stands in for a missing time. If stat fails as well, since
  // stays at or below 0 and the timestamp is left out, while the pending gauge still says 1.
  if (since <= 0 && ::stat(RebootPendingPath().c_str(), &status) == 0) since = status.st_mtime;
  if (since > 0) {
    out.Add("qxcntsae_reboot_pending_since_timestamp_seconds", "Since when the applied firmware update waits.",
            static_cast<double>(since));
  }
}

void AddLastRun(const LastRun& run, const std::string& command, MetricsExposition& out) {
  const std::string prefix = "qxcntsae_last_" + command;
  const std::string what = command == "update" ? "firmware update" : "self test";
  out.Add(prefix + "_timestamp_seconds",
          "When the last " + what + " qxhost ran on this machine ended (began, when it never ended).",
          static_cast<double>(run.time));
  out.Add(prefix + "_success", "1 when the last " + what + " succeeded, 0 when it failed or never ended.",
          run.succeeded ? 1 : 0);
  // Texts cannot be sample values, so they travel as labels on a sample whose value is 1.
  MetricLabels labels = {{"item", run.item}, {"result", run.result}, {"hresult_name", run.hresultName}};
  if (command == "update") {
    labels.emplace_back("file", run.file);
    labels.emplace_back("file_version", run.fileVersion);
  }
  out.Add(prefix + "_info", "The last " + what + "'s outcome, as the history records it.", 1, std::move(labels));
  if (command == "update" && !run.signature.empty()) {
    out.Add("qxcntsae_last_update_signature_info",
            "The signature verdict on the last firmware update's file and the key id it names.", 1,
            {{"verdict", run.signature}, {"key_id", run.signatureKeyId}});
  }
}

// Absent until an update has been checked after its reboot.
void AddVerification(const std::vector<nlohmann::json>& entries, MetricsExposition& out) {
  const std::optional<LastVerification> last = FindLastVerification(entries);
  if (!last) return;
  out.Add("qxcntsae_last_update_verified",
          "1 when the controller ran the written firmware after the last verified update's reboot, 0 when it did not.",
          last->result == kVerified ? 1 : 0);
  out.Add("qxcntsae_last_update_verified_timestamp_seconds",
          "When qxhost verify last judged an update after its reboot.", static_cast<double>(last->time));
}

}  // namespace

// Works in two passes: the first folds the entries into runs, with ids, pids and ended kept
// parallel to runs by index; the second walks back from the newest run to the first that is not in
// progress. Entries must come oldest first. Nothing is returned when no entry matches the command
// or the only run is still going.
std::optional<LastRun> FindLastRun(const std::vector<nlohmann::json>& entries, const std::string& command,
                                   const UpdateLockView& lock) {
  // Runs in the order they began, each start joined with its end.
  std::vector<LastRun> runs;
  std::vector<std::string> ids;
  std::vector<std::int64_t> pids;
  std::vector<bool> ended;
  for (const nlohmann::json& entry : entries) {
    if (HistoryText(entry, "command") != command) continue;
    const std::string id = HistoryText(entry, "run");
    const bool end = HistoryText(entry, "event") == "end";
    std::size_t at = runs.size();
    // Only an end entry searches, from the newest run back, for an open run with its id. A start
    // entry leaves at equal to runs.size() and so opens a new run, even when its id was seen
    // before.
    for (std::size_t i = runs.size(); end && i > 0; --i) {
      if (ids[i - 1] == id && !ended[i - 1]) {
        at = i - 1;
        break;
      }
    }
    // An end entry without a matching start also gets a run of its own, so its outcome is not
    // lost.
    if (at == runs.size()) {
      runs.emplace_back();
      ids.push_back(id);
      pids.push_back(HistoryNumber(entry, "pid"));
      ended.push_back(false);
      runs[at].result = "no outcome recorded";
    }
    LastRun& run = runs[at];
    // Empty fields do not overwrite, so what the start entry told survives an end entry that
    // leaves it out.
    if (!HistoryText(entry, "item").empty()) run.item = HistoryText(entry, "item");
    if (!HistoryText(entry, "file").empty()) run.file = HistoryText(entry, "file");
    if (!HistoryText(entry, "file_version").empty()) run.fileVersion = HistoryText(entry, "file_version");
    // Each entry replaces the time, so a finished run carries its end and an open one its start.
    run.time = HistoryNumber(entry, "time");
    if (const auto signature = entry.find("signature"); signature != entry.end() && signature->is_object()) {
      run.signature = HistoryText(*signature, "verdict");
      run.signatureKeyId = HistoryText(*signature, "key_id");
    }
    if (end) {
      ended[at] = true;
      run.result = HistoryText(entry, "result");
      run.hresultName = HistoryText(entry, "hresult_name");
      run.succeeded = Succeeded(command, run.result);
    }
  }
  for (std::size_t i = runs.size(); i > 0; --i) {
    // A user who may not read the lock's record knows only that it is held: by the newest run.
    const bool holder = lock.described ? lock.record.pid == pids[i - 1] && lock.record.command == command
                                       : lock.hidden && i == runs.size();
    // With run A ended and run B open under pid 40, a held lock naming pid 40 and the same command
    // makes B still running, so A is returned. Once that lock is no longer held, B is returned
    // with "no outcome recorded" and succeeded false.
    const bool running = !ended[i - 1] && lock.holding == LockHolding::kHeld && holder;
    if (!running) return runs[i - 1];
  }
  return std::nullopt;
}

std::string AddRecordMetrics(MetricsExposition& exposition) {
  std::string problems;
  const UpdateLockView lock = ReadUpdateLock();
  if (lock.holding == LockHolding::kUnreadable) {
    problems += "the update lock: " + lock.problem + "; ";
  } else {
    AddLock(lock, exposition);
  }
  AddReboot(exposition);
  const HistoryRead history = ReadHistory();
  if (!history.problem.empty()) {
    problems += "the history: " + history.problem + "; ";
  } else {
    for (const char* command : {"update", "selftest"}) {
      if (const std::optional<LastRun> run = FindLastRun(history.entries, command, lock)) {
        AddLastRun(*run, command, exposition);
      }
    }
    AddVerification(history.entries, exposition);
  }
  // Each problem ends with "; ", so the last two characters are cut off.
  if (!problems.empty()) problems.resize(problems.size() - 2);
  return problems;
}

}  // namespace qxhost
