// qxhost status [ITEM] [--exit-code]: the item's firmware update state and message.
#include <set>
#include <vector>

#include "tools/qxhost/commands/Command.h"
#include "tools/qxhost/metrics/MetricsRecords.h"
#include "tools/qxhost/records/BootId.h"
#include "tools/qxhost/records/History.h"
#include "tools/qxhost/records/RebootPending.h"
#include "tools/qxhost/records/StateText.h"
#include "tools/qxhost/records/UpdateLock.h"
#include "tools/qxhost/records/UpdateToVerify.h"
#include "tools/qxhost/records/Verification.h"
#include "tools/qxhost/session/ItemChoice.h"
#include "tools/qxhost/session/UpdateState.h"

namespace qxhost {

namespace {

// Joins two sources: the plug-in's update state for the item, and the records about the lock, the
// pending reboot, the history and the check after a reboot. Only the plug-in query takes the item;
// the records are read without it, so they may tell of an update on another item. Run gathers
// everything first and then makes the JSON, the text and the exit code from the same values.
class StatusCommand final : public Command {
 public:
  const char* Name() const override { return "status"; }
  const char* Description() const override { return "the item's firmware update state, progress and message"; }

  void Configure(CLI::App& command) override {
    command.add_option("ITEM", item_, "item name (default: the only item)");
    command.add_flag("--exit-code", exitCode_,
                     "exit 6 when an update waits for a reboot (also one of an earlier process), 5 when it failed or "
                     "the reboot showed it did not take (the output is printed as well)");
  }

  qxtools::ExitCode Run(PluginSession& session, const Output& output) override {
    const std::string item = ChooseItem(session.Expert(), item_);
    output.Know("item", item);
    const UpdateStatus status = QueryUpdateStatus(session.Firmware(), item);
    // The plug-in knows only this process; the tool's records tell of the others.
    const UpdateLockView lock = ReadUpdateLock();
    const std::optional<PendingReboot> pending = ReadRebootPending();
    // Uses the lock view read above, which also feeds the printed line, so the exit code and the
    // text rest on one reading of the lock.
    const bool lastUpdateFailed = LastUpdateFailed(lock);
    const Verifying verifying = ReadVerifying();

    nlohmann::json body = Output::Envelope(Name());
    body["item"] = item;
    body["state"] = status.state;
    body["state_name"] = UpdateStateName(status.state);
    body["progress"] = status.progress;
    body["message"] = status.message;
    body["update_lock"] = LockViewJson(lock);
    body["reboot_pending"] = pending.has_value();
    // With nothing pending the key stays in the document with a null value; "last" below does the
    // same.
    body["pending_reboot"] = pending ? PendingJson(*pending) : nlohmann::json();
    body["verification"] = {{"state", verifying.state},
                            {"last", verifying.last ? VerificationJson(*verifying.last) : nlohmann::json()}};
    // -1 stands for no figure: the text then says "not reported", while the JSON keeps the raw -1.
    // A progress of 40 is shown as "40" in the text.
    const std::string progress = status.progress == -1 ? "not reported" : std::to_string(status.progress);
    // Worked out before the output, because Result is given the code as well.
    const qxtools::ExitCode code = ExitCodeFor(status, pending.has_value(), lastUpdateFailed, verifying);
    output.Result(body,
                  "item:     " + item + "\nstate:    " + std::to_string(status.state) + " (" +
                      UpdateStateName(status.state) + ")\nprogress: " + progress +
                      "\nmessage:  " + (status.message.empty() ? "(none)" : status.message) + "\n" + LockLine(lock) +
                      RebootLine(pending) + VerifyLines(verifying),
                  code);
    return code;
  }

 private:
  // What the records say of the last update's check after its reboot.
  struct Verifying {
    std::string state;  // "none", "waiting for the reboot", "update awaits verification", "record unreadable"
    // Empty when the history holds no verification; the text then says "never".
    std::optional<LastVerification> last;
  };

  static Verifying ReadVerifying() {
    Verifying verifying{"none", std::nullopt};
    const ToVerifyRead read = ReadUpdateToVerify();
    if (read.state == ToVerify::kRecorded) {
      const std::string bootId = ReadBootId();
      // The same boot ID as in the record means that the machine has not restarted since. With
      // "a1" recorded, a current "a1" gives the waiting text, while "b2" gives the other one. A
      // boot ID that comes back empty also counts as different.
      verifying.state =
          !bootId.empty() && bootId == read.record.bootId ? "waiting for the reboot" : "update awaits verification";
    } else if (read.state != ToVerify::kNone) {
      // Whatever is neither a usable record nor the absence of one ends up here, so a damaged
      // record is not mistaken for "none".
      verifying.state = "record unreadable";
    }
    // Read whatever became of the record above: the last check of an earlier update is shown even
    // while a newer one waits for its own.
    const HistoryRead history = ReadHistory();
    verifying.last = FindLastVerification(history.entries);
    return verifying;
  }

  // The state texts set in ReadVerifying double as keys here and in ExitCodeFor, so changing one
  // means changing it in all three places. "none" adds no line of its own, and the "verified:"
  // line is there in every case.
  static std::string VerifyLines(const Verifying& verifying) {
    std::string text;
    if (verifying.state == "update awaits verification") {
      text = "verify:   update awaits verification (`qxhost verify` runs at boot)\n";
    } else if (verifying.state == "record unreadable") {
      text = "verify:   the record " + UpdateToVerifyPath() + " cannot be read; `qxhost verify` says why\n";
    } else if (verifying.state != "none") {
      text = "verify:   " + verifying.state + "\n";
    }
    return text + "verified: " + (verifying.last ? DescribeVerification(*verifying.last) : std::string("never")) + "\n";
  }

  // The order of the tests decides when several apply: a pending reboot together with a failed
  // last update gives kRebootPending. Without --exit-code each test is false and the answer is
  // kOk.
  qxtools::ExitCode ExitCodeFor(const UpdateStatus& status, bool rebootPending, bool lastUpdateFailed,
                                const Verifying& verifying) const {
    if (exitCode_ && (status.state == kStateRebootRequired || rebootPending)) return qxtools::ExitCode::kRebootPending;
    if (exitCode_ && (status.state == kStateFailed || lastUpdateFailed)) return qxtools::ExitCode::kRefused;
    // The last update did not take, and none was applied since.
    if (exitCode_ && verifying.state == "none" && verifying.last && !verifying.last->superseded &&
        verifying.last->result == kNotApplied)
      return qxtools::ExitCode::kRefused;
    return qxtools::ExitCode::kOk;
  }

  // The plug-in knows only this process's update: the history tells whether the
  // last one of any process failed or ended before its outcome (killed mid-write).
  // A refused update never touched the controller, so the one before it counts.
  static bool LastUpdateFailed(const UpdateLockView& lock) {
    // Two passes are needed, because a run is known as refused only from its "end" entry, while
    // its other entries must go too. If run A ended "failed" and a later run B ended "refused",
    // B's entries are dropped and A decides, so the answer is true.
    const HistoryRead history = ReadHistory();
    std::set<std::string> refused;
    for (const nlohmann::json& entry : history.entries) {
      if (HistoryText(entry, "event") == "end" && HistoryText(entry, "result") == "refused") {
        refused.insert(HistoryText(entry, "run"));
      }
    }
    std::vector<nlohmann::json> written;
    for (const nlohmann::json& entry : history.entries) {
      // A run without an "end" entry is not in the set and stays in, so an update that was killed
      // is still found.
      if (refused.count(HistoryText(entry, "run")) == 0) written.push_back(entry);
    }
    const std::optional<LastRun> run = FindLastRun(written, "update", lock);
    // No update in the history counts as not failed.
    return run && !run->succeeded;
  }

  static std::string LockLine(const UpdateLockView& lock) {
    std::string line = "update:   ";
    // Each case returns; the line after the switch answers a value that none of them names.
    switch (lock.holding) {
      case LockHolding::kFree:
        return line + "none running\n";
      case LockHolding::kHeld:
        // The two flags are asked before the record is used: in both cases there is no holder to
        // name.
        if (lock.hidden) return line + "running (this user may not read who runs it)\n";
        if (!lock.described) return line + "running (the holder has not described itself yet)\n";
        return line + "running: " + DescribeHolder(lock.record) + ", state " + std::to_string(lock.record.state) +
               " (" + UpdateStateName(lock.record.state) + ")\n";
      case LockHolding::kStale:
        // A stale record may lack a description too, hence the "unknown process".
        return line + "none running; stale record of " +
               (lock.described ? DescribeHolder(lock.record) : std::string("an unknown process")) +
               ": that process ended without finishing\n";
      case LockHolding::kUnreadable:
        return line + "unknown (" + lock.problem + ")\n";
    }
    return line + "unknown\n";
  }

  static std::string RebootLine(const std::optional<PendingReboot>& pending) {
    if (!pending) return "reboot:   not pending\n";
    // `since` counts seconds since the epoch, as `qxhost update` writes it from std::time.
    return "reboot:   pending since " + UtcText(static_cast<std::time_t>(pending->since)) + " (update of " +
           pending->file + " on " + pending->item + ")\n";
  }

  std::string item_;
  // Off by default, so a plain `qxhost status` returns kOk whatever state it shows.
  bool exitCode_ = false;
};

}  // namespace

std::unique_ptr<Command> MakeStatusCommand() { return std::make_unique<StatusCommand>(); }

}  // namespace qxhost
