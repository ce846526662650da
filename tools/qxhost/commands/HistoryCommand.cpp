// qxhost history [--last N]: every update and self test this machine's qxhost
// ran, oldest first, from the durable history.
#include <unistd.h>

#include <ctime>
#include <limits>
#include <map>

#include "tools/qxhost/commands/Command.h"
#include "tools/qxhost/commands/WholeNumberOption.h"
#include "tools/qxhost/output/HostFailure.h"
#include "tools/qxhost/records/History.h"
#include "tools/qxhost/records/StateText.h"

namespace qxhost {

namespace {

// The history holds separate start and end entries. RunWithoutSession joins them by their run id
// into one object per run, cuts the list to the newest runs, then writes the same objects as text
// and as JSON.
class HistoryCommand final : public Command {
 public:
  const char* Name() const override { return "history"; }
  const char* Description() const override { return "the updates and self tests run on this machine, oldest first"; }
  void Configure(CLI::App& command) override {
    // The default of 0 means no limit and is shown in the help text. The check's upper bound is
    // the largest value last_ can hold.
    command.add_option("--last", last_, "only the newest N runs (0: all)")
        ->capture_default_str()
        ->check(WholeNumberUpTo(std::numeric_limits<std::size_t>::max()));
  }
  bool NeedsSession() const override { return false; }
  // The history does not depend on the plug-in, so a session that exists anyway adds nothing: the
  // path passed on is ignored.
  qxtools::ExitCode Run(PluginSession& session, const Output& output) override {
    return RunWithoutSession(session.Path(), output);
  }

  qxtools::ExitCode RunWithoutSession(const std::string&, const Output& output) override {
    const HistoryRead read = ReadHistory();
    if (!read.problem.empty()) {
      // Root reads any file: then the file itself is at fault, not the user.
      if (::geteuid() == 0) {
        throw HostFailure(E_FAIL, qxtools::ExitCode::kFileError, read.problem,
                          "The history cannot be read (" + read.problem +
                              "); it must be a plain file: move it aside to start a new one.");
      }
      throw HostFailure(E_FAIL, qxtools::ExitCode::kRefused, read.problem, "The history cannot be read; run as root.");
    }
    // One run per start, its end joined to it; an end without its start still counts.
    std::vector<nlohmann::json> runs;
    // Maps a run id to its position in runs. A position stays valid when push_back moves the
    // vector's elements, where a pointer or reference would not.
    std::map<std::string, std::size_t> byRun;
    for (const nlohmann::json& entry : read.entries) {
      const std::string run = HistoryText(entry, "run");
      const auto known = byRun.find(run);
      // Only an end whose run is already known is joined. A second start with the same id opens a
      // new row and takes over the map entry, so a later end goes to the newer one.
      if (HistoryText(entry, "event") == "end" && known != byRun.end()) {
        nlohmann::json& joined = runs[known->second];
        for (const auto& [key, value] : entry.items()) {
          // The end's fields overwrite those of the start with the same key. Its time is left out
          // here and stored as ended, so a start at 100 and an end at 160 give started 100 and
          // ended 160.
          if (key != "event" && key != "time") joined[key] = value;
        }
        joined["ended"] = HistoryNumber(entry, "time");
        continue;
      }
      nlohmann::json started = entry;
      started.erase("event");
      started["started"] = HistoryNumber(entry, "time");
      started.erase("time");
      // An end without a start gets its own time for both fields. Without ended, the text below
      // would claim that the process was killed or crashed.
      if (HistoryText(entry, "event") == "end") started["ended"] = started["started"];
      byRun[run] = runs.size();
      runs.push_back(std::move(started));
    }
    // The limit is applied after joining, so it counts runs and not entries. With 10 runs and
    // --last 3 the first 7 are erased; the size test keeps the iterator inside the vector when
    // fewer runs exist than were asked for.
    if (last_ > 0 && runs.size() > last_) runs.erase(runs.begin(), runs.end() - static_cast<std::ptrdiff_t>(last_));

    std::string text;
    for (nlohmann::json& run : runs) {
      // This is written into the run itself, so the JSON below carries the same words as the text.
      if (!run.contains("result")) run["result"] = "no outcome recorded";
      text += UtcText(static_cast<std::time_t>(HistoryNumber(run, "started"))) + "  " + HistoryText(run, "command");
      if (!HistoryText(run, "file").empty()) text += " " + HistoryText(run, "file");
      if (!HistoryText(run, "item").empty()) text += " on " + HistoryText(run, "item");
      // One known version is enough to print the pair; the other side of the arrow is then blank.
      if (!HistoryText(run, "installed_version").empty() || !HistoryText(run, "file_version").empty()) {
        text += " (" + HistoryText(run, "installed_version") + " -> " + HistoryText(run, "file_version") + ")";
      }
      text += ": " + HistoryText(run, "result");
      if (!HistoryText(run, "hresult_name").empty()) text += " " + HistoryText(run, "hresult_name");
      if (const auto signature = run.find("signature"); signature != run.end() && signature->is_object()) {
        text += ", signature " + HistoryText(*signature, "verdict");
        if (!HistoryText(*signature, "key_id").empty()) text += " (key " + HistoryText(*signature, "key_id") + ")";
      }
      // The missing ended field is the only sign used here: no end entry was joined to this start.
      if (!run.contains("ended")) text += " (the process ended before the outcome: killed or crashed)";
      text += " [pid " + std::to_string(HistoryNumber(run, "pid")) + "]\n";
    }
    // The path is named so that an empty answer also tells which history was read. Skipped lines
    // are still reported after it.
    if (runs.empty()) text = "no updates or self tests recorded in " + HistoryPath() + "\n";
    if (read.skipped > 0) text += std::to_string(read.skipped) + " unreadable line(s) skipped\n";

    nlohmann::json body = Output::Envelope(Name());
    body["path"] = HistoryPath();
    body["runs"] = runs;
    body["skipped_lines"] = read.skipped;
    body["truncated"] = read.truncated;
    output.Result(body, text);
    return qxtools::ExitCode::kOk;
  }

 private:
  std::size_t last_ = 0;
};

}  // namespace

std::unique_ptr<Command> MakeHistoryCommand() { return std::make_unique<HistoryCommand>(); }

}  // namespace qxhost
