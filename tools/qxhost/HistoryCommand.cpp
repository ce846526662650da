// qxhost history [--last N]: every update and self test this machine's qxhost
// ran, oldest first, from the durable history.
#include <ctime>
#include <map>

#include "tools/qxhost/Command.h"
#include "tools/qxhost/History.h"
#include "tools/qxhost/HostFailure.h"
#include "tools/qxhost/StateText.h"

namespace qxhost {

namespace {

// A missing key or a value of another type gives "", so an odd history entry shows as blank
// instead of throwing.
std::string Text(const nlohmann::json& entry, const char* key) {
  const auto found = entry.find(key);
  return found != entry.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Like Text, with 0 as the fallback; a number with a fraction also gives 0.
long long Number(const nlohmann::json& entry, const char* key) {
  const auto found = entry.find(key);
  return found != entry.end() && found->is_number_integer() ? found->get<long long>() : 0;
}

class HistoryCommand final : public Command {
 public:
  const char* Name() const override { return "history"; }
  const char* Description() const override { return "the updates and self tests run on this machine, oldest first"; }
  void Configure(CLI::App& command) override {
    command.add_option("--last", last_, "only the newest N runs (0: all)")->capture_default_str();
  }
  bool NeedsSession() const override { return false; }
  ExitCode Run(PluginSession& session, const Output& output) override {
    // The session is used only for its path, which RunWithoutSession ignores, so both ways in give
    // the same report.
    return RunWithoutSession(session.Path(), output);
  }

  ExitCode RunWithoutSession(const std::string&, const Output& output) override {
    const HistoryRead read = ReadHistory();
    if (!read.problem.empty()) {
      throw HostFailure(E_FAIL, ExitCode::kRefused, read.problem, "The history cannot be read; run as root.");
    }
    // One run per start, its end joined to it; an end without its start still counts.
    std::vector<nlohmann::json> runs;
    // Maps a run's id to its index in runs. An index stays right when push_back moves the
    // elements, where a pointer would not.
    std::map<std::string, std::size_t> byRun;
    for (const nlohmann::json& entry : read.entries) {
      const std::string run = Text(entry, "run");
      const auto known = byRun.find(run);
      // Both tests are needed: an end with an unknown id falls through and gets a row of its own.
      if (Text(entry, "event") == "end" && known != byRun.end()) {
        nlohmann::json& joined = runs[known->second];
        for (const auto& [key, value] : entry.items()) {
          // Fields of the end entry overwrite those of the start. Its event and time are held
          // back: a start at 100 and an end at 160 become started 100 and ended 160.
          if (key != "event" && key != "time") joined[key] = value;
        }
        joined["ended"] = Number(entry, "time");
        continue;
      }
      nlohmann::json started = entry;
      started.erase("event");
      started["started"] = Number(entry, "time");
      started.erase("time");
      // A lone end has just one time, which serves for both. Setting "ended" also keeps the
      // killed-or-crashed remark off this run.
      if (Text(entry, "event") == "end") started["ended"] = started["started"];
      // Taken before push_back, so the size is the index the new row will have. If an id starts
      // twice, a later end joins the newer row.
      byRun[run] = runs.size();
      runs.push_back(std::move(started));
    }
    // Trimmed after joining, so N counts runs and not history lines: with 5 runs and --last 2 the
    // first 3 go. The size test keeps the erase range from ending before begin().
    if (last_ > 0 && runs.size() > last_) runs.erase(runs.begin(), runs.end() - static_cast<std::ptrdiff_t>(last_));

    std::string text;
    for (nlohmann::json& run : runs) {
      // Written into the run itself, so the JSON copied from runs after the loop carries this text
      // too.
      if (!run.contains("result")) run["result"] = "no outcome recorded";
      text += UtcText(static_cast<std::time_t>(Number(run, "started"))) + "  " + Text(run, "command");
      if (!Text(run, "file").empty()) text += " " + Text(run, "file");
      if (!Text(run, "item").empty()) text += " on " + Text(run, "item");
      // One known version is enough for the arrow; the unknown side stays blank, as in "( ->
      // 21.8)".
      if (!Text(run, "installed_version").empty() || !Text(run, "file_version").empty()) {
        text += " (" + Text(run, "installed_version") + " -> " + Text(run, "file_version") + ")";
      }
      text += ": " + Text(run, "result");
      if (!Text(run, "hresult_name").empty()) text += " " + Text(run, "hresult_name");
      if (!run.contains("ended")) text += " (the process ended before the outcome: killed or crashed)";
      text += " [pid " + std::to_string(Number(run, "pid")) + "]\n";
    }
    // Trimming never empties the list, since it needs last_ above 0, so an empty list means that
    // no run was recorded.
    if (runs.empty()) text = "no updates or self tests recorded in " + HistoryPath() + "\n";
    if (read.skipped > 0) text += std::to_string(read.skipped) + " unreadable line(s) skipped\n";

    nlohmann::json body = Output::Envelope(Name());
    body["path"] = HistoryPath();
    body["runs"] = runs;
    body["skipped_lines"] = read.skipped;
    body["truncated"] = read.truncated;
    output.Result(body, text);
    return ExitCode::kOk;
  }

 private:
  std::size_t last_ = 0;
};

}  // namespace

std::unique_ptr<Command> MakeHistoryCommand() { return std::make_unique<HistoryCommand>(); }

}  // namespace qxhost
