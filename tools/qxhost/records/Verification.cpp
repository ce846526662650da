#include "tools/qxhost/records/Verification.h"

#include <syslog.h>
#include <unistd.h>

#include <ctime>

#include "tools/qxhost/records/EventJournal.h"
#include "tools/qxhost/records/History.h"
#include "tools/qxhost/records/StateText.h"

namespace qxhost {

HistoryAppend KeepVerification(const UpdateToVerify& update, const std::string& result,
                               const std::string& runningVersion, const std::string& bootId) {
  const long long now = static_cast<long long>(std::time(nullptr));
  // An entry of its own: a run that begins and ends at once.
  const nlohmann::json entry{{"time", now},
                             {"event", "end"},
                             {"run", std::to_string(::getpid()) + "-" + std::to_string(now) + "-verify"},
                             {"command", "verify"},
                             {"item", update.item},
                             {"file", update.file},
                             {"sha256", update.sha256},
                             {"installed_version", update.versionBefore},
                             {"file_version", update.targetVersion},
                             {"running_version", runningVersion},
                             {"signature", update.signature},
                             {"written", update.written},
                             {"written_boot_id", update.bootId},
                             {"boot_id", bootId},
                             {"result", result},
                             {"pid", static_cast<long long>(::getpid())},
                             {"uid", static_cast<long long>(::getuid())}};
  const bool verified = result == kVerified;
  std::vector<std::pair<std::string, std::string>> fields = {{"ITEM", update.item},
                                                             {"FILE", update.file},
                                                             {"SHA256", update.sha256},
                                                             {"TARGET_VERSION", update.targetVersion},
                                                             {"RUNNING_VERSION", runningVersion},
                                                             {"RESULT", result}};
  const std::string message =
      "qxhost: firmware update of " + update.file + " on " + update.item +
      (verified ? ": verified, the controller runs " + runningVersion
                : ": not applied: expected " + update.targetVersion + ", the controller runs " + runningVersion);
  SendJournalEvent(verified ? JournalEvent::kUpdateVerified : JournalEvent::kUpdateNotApplied,
                   verified ? LOG_NOTICE : LOG_ERR, message, fields);
  return AppendHistory(entry);
}

std::optional<LastVerification> FindLastVerification(const std::vector<nlohmann::json>& entries) {
  std::optional<LastVerification> last;
  for (const nlohmann::json& entry : entries) {
    const std::string command = HistoryText(entry, "command");
    if (command == "update" && last && HistoryText(entry, "result") == "applied") last->superseded = true;
    if (command != "verify") continue;
    const std::string result = HistoryText(entry, "result");
    if (result != kVerified && result != kNotApplied) continue;
    last = LastVerification{result,
                            HistoryText(entry, "item"),
                            HistoryText(entry, "file"),
                            HistoryText(entry, "file_version"),
                            HistoryText(entry, "running_version"),
                            HistoryNumber(entry, "time"),
                            false};
  }
  return last;
}

std::string DescribeVerification(const LastVerification& last) {
  const std::string what = last.result == kVerified
                               ? "verified: the controller runs " + last.running
                               : "not applied: expected " + last.expected + ", the controller runs " + last.running;
  return what + " (update of " + last.file + " on " + last.item + ", checked " +
         UtcText(static_cast<std::time_t>(last.time)) + ")";
}

nlohmann::json VerificationJson(const LastVerification& last) {
  return {{"result", last.result},
          {"item", last.item},
          {"file", last.file},
          {"expected_version", last.expected},
          {"running_version", last.running},
          {"time", last.time},
          {"superseded", last.superseded}};
}

}  // namespace qxhost
