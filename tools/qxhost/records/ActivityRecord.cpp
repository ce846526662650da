#include "tools/qxhost/records/ActivityRecord.h"

#include <syslog.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "tools/common/HResultText.h"
#include "tools/qxhost/output/TextFormat.h"
#include "tools/qxhost/records/EventJournal.h"
#include "tools/qxhost/records/History.h"
#include "tools/signature/PrintableText.h"

namespace qxhost {

ActivityRecord::ActivityRecord(const Output& output, std::string command, std::string item, std::string file)
    : output_(output), command_(std::move(command)), item_(std::move(item)), file_(std::move(file)) {
  // Ties a start to its end in the history.
  run_ = std::to_string(::getpid()) + "-" + std::to_string(static_cast<long long>(std::time(nullptr)));
}

void ActivityRecord::SetVersions(std::string fileVersion, std::string installedVersion) {
  fileVersion_ = std::move(fileVersion);
  installedVersion_ = std::move(installedVersion);
}

void ActivityRecord::SetSignature(nlohmann::json signature, bool refusing) {
  signature_ = std::move(signature);
  signatureRefusing_ = refusing;
}

nlohmann::json ActivityRecord::Entry(const char* event) const {
  nlohmann::json entry{{"time", static_cast<long long>(std::time(nullptr))},
                       {"event", event},
                       {"run", run_},
                       {"command", command_},
                       {"item", item_},
                       {"pid", static_cast<long long>(::getpid())},
                       {"uid", static_cast<long long>(::getuid())}};
  if (command_ == "update") {
    entry["file"] = file_;
    entry["file_version"] = fileVersion_;
    entry["installed_version"] = installedVersion_;
  }
  if (mode_ >= 0) entry["mode"] = mode_;
  if (!signature_.is_null()) entry["signature"] = signature_;
  return entry;
}

void ActivityRecord::Started() {
  const std::string what =
      command_ == "update" ? "firmware update of " + file_ + " on " + item_ : "self test on " + item_;
  Keep(Entry("start"), false, LOG_NOTICE, "qxhost: " + what + " started");
}

void ActivityRecord::Ended(const std::string& result, HRESULT hr, const std::string& message) {
  if (ended_) return;
  ended_ = true;
  nlohmann::json entry = Entry("end");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  entry["result"] = result;
  entry["hresult"] = HexOf(hr);
  entry["hresult_name"] = qxtools::DescribeHResult(hr).name;
  entry["duration_seconds"] = seconds;
  if (!message.empty()) entry["message"] = message;
  const bool good = result == "applied" || result == "skipped" || result == "passed";
  const std::string what =
      command_ == "update" ? "firmware update of " + file_ + " on " + item_ : "self test on " + item_;
  Keep(entry, true, good ? LOG_NOTICE : LOG_ERR, "qxhost: " + what + ": " + result);
}

void ActivityRecord::Keep(const nlohmann::json& entry, bool ending, int priority, const std::string& message) {
  std::vector<std::pair<std::string, std::string>> fields;
  for (const auto& [key, value] : entry.items()) {
    if (key == "time" || key == "event") continue;
    if (key == "signature") {
      // The trusted comment is the signer's bytes: escaped, a field holds one printable line.
      fields.emplace_back("SIGNATURE", HistoryText(value, "verdict"));
      fields.emplace_back("SIGNATURE_KEY_ID", HistoryText(value, "key_id"));
      fields.emplace_back("SIGNATURE_TRUSTED_COMMENT",
                          qxsignature::PrintableText(HistoryText(value, "trusted_comment")));
      continue;
    }
    std::string upper = key;
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    fields.emplace_back(upper, value.is_string() ? value.get<std::string>() : value.dump());
  }
  const bool update = command_ == "update";
  const JournalEvent updateEnd =
      signatureRefusing_ ? JournalEvent::kUpdateSignatureRefused : JournalEvent::kUpdateEnded;
  const JournalEvent event = update ? (ending ? updateEnd : JournalEvent::kUpdateStarted)
                                    : (ending ? JournalEvent::kSelfTestEnded : JournalEvent::kSelfTestStarted);
  SendJournalEvent(event, priority, message, fields);
  const HistoryAppend appended = AppendHistory(entry);
  if (appended.problem.empty() || toldUnstored_) return;
  toldUnstored_ = true;  // once is enough for the start and the end
  output_.Note(appended.stored ? "the history: " + appended.problem
                               : "the history " + HistoryPath() + " could not be written (" + appended.problem +
                                     "); this run is in the system log only");
}

}  // namespace qxhost
