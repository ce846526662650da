// qxhost verify: after the reboot, whether the controller runs the firmware the
// last update wrote. The verdict moves the waiting record into the history.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>

#include "tools/qxhost/commands/Command.h"
#include "tools/qxhost/output/HostFailure.h"
#include "tools/qxhost/properties/ControllerFacts.h"
#include "tools/qxhost/records/BootId.h"
#include "tools/qxhost/records/StateFolders.h"
#include "tools/qxhost/records/StateText.h"
#include "tools/qxhost/records/UpdateLock.h"
#include "tools/qxhost/records/UpdateToVerify.h"
#include "tools/qxhost/records/Verification.h"
#include "tools/qxhost/session/ItemChoice.h"

namespace qxhost {

namespace {

// Each of these two texts serves both as the JSON "outcome" and as the words after "result:", so a
// change to one reaches scripts as well as people.
constexpr const char kWaiting[] = "waiting for the reboot";
constexpr const char kNothing[] = "nothing to verify";

// Starts with a space because callers append it directly to a finished sentence.
std::string KeptSentence() { return " The update stays recorded in " + UpdateToVerifyPath() + " for the next try."; }

class VerifyCommand final : public Command {
 public:
  const char* Name() const override { return "verify"; }
  const char* Description() const override {
    return "after the reboot, checks that the controller runs the firmware the last update wrote";
  }
  void Configure(CLI::App&) override {}

  // The controller is read only after a reboot; before it, and without a record,
  // the plug-in is not needed.
  bool NeedsSession() const override { return false; }
  // main goes straight to RunWithoutSession because NeedsSession is false. A call that arrives
  // with an open session uses only its path, and RunningVersion opens its own session if the
  // controller must be read.
  qxtools::ExitCode Run(PluginSession& session, const Output& output) override {
    return RunWithoutSession(session.Path(), output);
  }

  qxtools::ExitCode RunWithoutSession(const std::string& pluginPath, const Output& output) override {
    // Whoever may write the records takes the lock, so no update replaces the
    // record under the verdict; anyone else only reads.
    const bool mayStore = ::access(HistoryFolder().c_str(), W_OK) == 0;
    // Declared outside the if so that the lock object lives until the method returns, across
    // reading the record, asking the controller and storing the verdict.
    std::unique_ptr<UpdateLock> lock;
    if (mayStore) {
      lock = std::make_unique<UpdateLock>(Name(), "", "");
    } else if (const UpdateLockView view = ReadUpdateLock(); view.holding == LockHolding::kHeld) {
      throw HostFailure(QX_E_FW_WRONG_STATE, qxtools::ExitCode::kBusy,
                        "update lock " + UpdateLockPath() + " held" +
                            (view.described ? " by " + DescribeHolder(view.record) : std::string()),
                        "A qxhost update or self test is running; verify when it has finished.");
    }

    const ToVerifyRead read = ReadUpdateToVerify();
    nlohmann::json body = Output::Envelope(Name());
    body["path"] = UpdateToVerifyPath();
    // The fields start out null or false so that every outcome printed below has the same keys.
    // While the reboot is pending, for example, "update" and "boot_id" are filled in,
    // "running_version" is still null and "recorded" is false.
    body["update"] = nullptr;
    body["boot_id"] = nullptr;
    body["running_version"] = nullptr;
    body["recorded"] = false;
    // Only kRecorded leaves the switch; the other listed states return or throw, so the code below
    // works on a whole record.
    switch (read.state) {
      case ToVerify::kNone:
        body["outcome"] = kNothing;
        output.Result(body, std::string("result:   ") + kNothing + "\n");
        return qxtools::ExitCode::kOk;
      case ToVerify::kUnreadable:
        throw HostFailure(E_FAIL, qxtools::ExitCode::kFileError, read.problem,
                          "The record of the update to verify cannot be read; run qxhost verify as root.");
      case ToVerify::kTorn:
        throw HostFailure(E_FAIL, qxtools::ExitCode::kFileError, UpdateToVerifyPath() + " is not a whole record",
                          "The record of the update that waits for its reboot is damaged, so the update cannot be "
                          "verified; it is kept for inspection. Check the firmware with `qxhost info`, then remove "
                          "the file.");
      case ToVerify::kRecorded:
        break;
    }
    const UpdateToVerify& update = read.record;
    body["update"] = ToVerifyJson(update);
    output.Know("item", update.item);
    output.Know("file", update.file);
    const std::string bootId = ReadBootId();
    // An empty id must not reach the comparison below: it would differ from any recorded id that
    // is not empty and pass for a reboot.
    if (bootId.empty()) {
      throw HostFailure(E_FAIL, qxtools::ExitCode::kFileError, std::string("read ") + kBootIdFile,
                        "The kernel's boot id cannot be read, so qxhost cannot tell whether the machine has rebooted." +
                            KeptSentence());
    }
    body["boot_id"] = bootId;
    const std::string about = "update:   " + update.file + " on " + update.item + " (" + update.versionBefore + " -> " +
                              update.targetVersion + "), written " + UtcText(static_cast<std::time_t>(update.written)) +
                              "\n";
    // The boot id changes with each start of the kernel. A record written under id A and checked
    // under A is still waiting, and the method returns without loading the plug-in or touching the
    // record; checked under B, it goes on to the controller.
    if (bootId == update.bootId) {
      body["outcome"] = kWaiting;
      output.Result(body, about + "result:   " + kWaiting + "\n", qxtools::ExitCode::kRebootPending);
      return qxtools::ExitCode::kRebootPending;
    }

    const std::string running = RunningVersion(pluginPath, update.item, output);
    body["running_version"] = running;
    // Compares the exact text with the target version only. With a record of 1.0 -> 1.1, a
    // controller still on 1.0 and one on 1.2 both count as not applied, and the verdict names the
    // expected and the running version.
    const bool verified = running == update.targetVersion;
    const std::string verdict =
        verified ? std::string(kVerified)
                 : std::string(kNotApplied) + ": expected " + update.targetVersion + ", the controller runs " + running;
    body["outcome"] = verified ? kVerified : kNotApplied;
    // Without write access the && skips Store, so the record stays and "recorded" is false. Both
    // verdicts are stored, since a failed update has also had its reboot. The exit code follows
    // the verdict alone, not whether storing worked.
    body["recorded"] = mayStore && Store(update, verified ? kVerified : kNotApplied, running, bootId, output);
    const std::string text = about + "result:   " + verdict + "\n";
    if (verified) {
      output.Result(body, text);
      return qxtools::ExitCode::kOk;
    }
    output.FailedResult(body, text, E_FAIL,
                        "The controller came back from the reboot with another firmware than the update wrote: the "
                        "update did not take. Update again, and if it fails again, have the controller examined.",
                        verdict, qxtools::ExitCode::kRefused);
    return qxtools::ExitCode::kRefused;
  }

 private:
  // The version the record's item runs now; a controller that cannot be read
  // raises its own failure, and the record stays.
  static std::string RunningVersion(const std::string& pluginPath, const std::string& item, const Output& output) {
    try {
      // Lives only inside this try block. It is given std::cerr so that what it writes there stays
      // out of the result on standard output.
      PluginSession session(pluginPath, std::cerr);
      const std::vector<std::string> items = QueryItemNames(session.Expert());
      if (items.empty()) ThrowNoItems();
      // Checked before the facts are read, so that a record for an item that is gone leads to a
      // message listing the items present, such as "a, b".
      if (std::find(items.begin(), items.end(), item) == items.end()) {
        std::string names;
        for (const std::string& name : items) names += (names.empty() ? "" : ", ") + name;
        throw HostFailure(QX_E_ITEM_NOT_EXIST, qxtools::ExitCode::kItemNotFound, "item " + item + " not found",
                          "The update to verify was written to item " + item +
                              ", which this machine does not report (it has " + names + "), so it cannot be verified." +
                              KeptSentence() + " Remove the file when that item is gone for good.");
      }
      return ReadControllerFacts(session, item).installedVersion;
    } catch (const HostFailure&) {
      output.Note("the update to verify stays recorded in " + UpdateToVerifyPath() + " for the next try");
      throw;
    }
  }

  // The verdict into the history, then the record away; true when both are done.
  static bool Store(const UpdateToVerify& update, const char* result, const std::string& running,
                    const std::string& bootId, const Output& output) {
    // The history comes first. In the opposite order, a failed history write would leave neither a
    // verdict nor a record to verify again.
    const HistoryAppend kept = KeepVerification(update, result, running, bootId);
    if (!kept.stored) {
      output.Note("the history could not be written (" + kept.problem + "); the update stays recorded for the next try");
      return false;
    }
    // A problem can be reported even though the entry was stored; it is noted and the record is
    // still removed.
    if (!kept.problem.empty()) output.Note(kept.problem);
    // An empty text means the record was removed. Otherwise the result is false although the
    // verdict is in the history, because "recorded" stands for both steps.
    if (const std::string problem = RemoveUpdateToVerify(); !problem.empty()) {
      output.Note("the verdict is in the history, but " + problem);
      return false;
    }
    return true;
  }
};

}  // namespace

// The class is in an unnamed namespace, so other files can create it only through this function.
std::unique_ptr<Command> MakeVerifyCommand() { return std::make_unique<VerifyCommand>(); }

}  // namespace qxhost
