// qxhost status [ITEM] [--exit-code]: the item's firmware update state and message.
#include "tools/qxhost/Command.h"
#include "tools/qxhost/ItemChoice.h"
#include "tools/qxhost/UpdateState.h"

namespace qxhost {

namespace {

// The state is queried once per run, and the same values fill both the JSON body and the text. The
// output is written in full before the exit code is chosen, so --exit-code changes only the code
// returned.
class StatusCommand final : public Command {
 public:
  const char* Name() const override { return "status"; }
  const char* Description() const override { return "the item's firmware update state, progress and message"; }

  void Configure(CLI::App& command) override {
    command.add_option("ITEM", item_, "item name (default: the only item)");
    command.add_flag("--exit-code", exitCode_,
                     "exit 6 when the update waits for a reboot, 5 when it failed (the output is printed as well)");
  }

  ExitCode Run(PluginSession& session, const Output& output) override {
    const std::string item = ChooseItem(session.Expert(), item_);
    const UpdateStatus status = QueryUpdateStatus(session.Firmware(), item);

    nlohmann::json body = Output::Envelope(Name());
    body["item"] = item;
    body["state"] = status.state;
    body["state_name"] = UpdateStateName(status.state);
    body["progress"] = status.progress;
    body["message"] = status.message;
    // A progress of -1 is the field's default and means no value came back. Only the text spells
    // that out; the JSON keeps the number -1. A progress of 40 prints as 40 in both.
    const std::string progress = status.progress == -1 ? "not reported" : std::to_string(status.progress);
    output.Result(body, "item:     " + item + "\nstate:    " + std::to_string(status.state) + " (" +
                            UpdateStateName(status.state) + ")\nprogress: " + progress + "\nmessage:  " +
                            (status.message.empty() ? "(none)" : status.message) + "\n");
    // Without --exit-code even a failed update ends in kOk, because the query itself worked. With
    // it, state 4 gives kRebootRequired and state 5 gives kRefused; the other states, unknown
    // among them, still give kOk.
    if (exitCode_ && status.state == kStateRebootRequired) return ExitCode::kRebootRequired;
    if (exitCode_ && status.state == kStateFailed) return ExitCode::kRefused;
    return ExitCode::kOk;
  }

 private:
  std::string item_;
  bool exitCode_ = false;
};

}  // namespace

std::unique_ptr<Command> MakeStatusCommand() { return std::make_unique<StatusCommand>(); }

}  // namespace qxhost
