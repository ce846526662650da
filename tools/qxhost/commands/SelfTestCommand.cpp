// qxhost selftest [ITEM] [--mode N] [--force]: runs the controller's self test.
#include <memory>

#include "hostapi/BStr.h"
#include "qx/util/Utf8.h"
#include "tools/common/HResultText.h"
#include "tools/qxhost/commands/Command.h"
#include "tools/qxhost/output/HostFailure.h"
#include "tools/qxhost/output/TextFormat.h"
#include "tools/qxhost/records/ActivityRecord.h"
#include "tools/qxhost/records/UpdateLock.h"
#include "tools/qxhost/session/ItemChoice.h"
#include "tools/qxhost/session/UpdateState.h"

namespace qxhost {

namespace {

// Picks the item, takes the update lock or finds out that none is held, opens an activity record,
// and then has the plug-in's diagnostic interface run the test. The record ends in one of two
// places: in Test once there is a verdict, or in Run's handler when a HostFailure cuts the test
// short. The exit code comes from Test.
class SelfTestCommand final : public Command {
 public:
  const char* Name() const override { return "selftest"; }
  const char* Description() const override {
    return "runs the item's self test (refused while a firmware update runs, unless --force)";
  }

  void Configure(CLI::App& command) override {
    command.add_option("ITEM", item_, "item name (default: the only item)");
    command.add_option("--mode", mode_, "self-test mode; an item that refuses it runs mode 0")->capture_default_str();
    command.add_flag("--force", force_, "run even while a firmware update is running");
  }

  qxtools::ExitCode Run(PluginSession& session, const Output& output) override {
    const std::string item = ChooseItem(session.Expert(), item_);
    output.Know("item", item);
    // Also with --force: another process may be writing the controller.
    const std::unique_ptr<UpdateLock> lock = TakeLock(output, item);
    // Built after the lock, so a run that TakeLock turns away does not get as far as an activity
    // record. It is also destroyed before the lock, which therefore outlives it.
    ActivityRecord activity(output, Name(), item, "");
    activity.SetMode(mode_);
    activity.Started();
    try {
      return Test(session, output, item, activity);
    } catch (const HostFailure& e) {
      // A refusal by RefuseDuringUpdate lands here: the record ends as "failed" with the code and
      // text of that refusal, and the same exception goes on to the caller.
      activity.Ended("failed", e.Code(), e.what());
      throw;
    }
  }

 private:
  // Any user may run a self test, but only root (or the lock's group) may take
  // the update lock: the others run only when they can tell that none is held.
  std::unique_ptr<UpdateLock> TakeLock(const Output& output, const std::string& item) const {
    // Gives the held lock, or null when this user may not take it and it is seen not to be held.
    // Run only keeps the pointer alive until the test is over and does not look into it.
    try {
      return std::make_unique<UpdateLock>(Name(), item, "");
    } catch (const HostFailure& e) {
      // Only the missing permission is dealt with here; other codes leave with the original
      // exception.
      if (e.Code() != QX_E_URI_UNAUTHORIZED) throw;
      const UpdateLockView view = ReadUpdateLock();
      if (view.holding == LockHolding::kHeld) throw Busy("update lock " + UpdateLockPath() + " held");
      // Not being able to tell counts like a held lock: the test is refused.
      if (view.holding == LockHolding::kUnreadable) {
        throw Busy("this user cannot take qxhost's update lock (" + std::string(e.what()) +
                   ") nor tell whether it is held (" + view.problem + ")");
      }
      // Reached for a free lock and also for a stale record, which does not count as an update
      // that runs.
      output.Note(std::string("this user cannot take qxhost's update lock (") + e.what() +
                  "); no update runs now, so the self test runs without holding it.");
      return nullptr;
    }
  }

  qxtools::ExitCode Test(PluginSession& session, const Output& output, const std::string& item,
                         ActivityRecord& activity) {
    // Throws before the controller is asked for the test. With --force the update state is not
    // even queried.
    if (!force_) RefuseDuringUpdate(session, item);

    hostapi::BStrHolder result;
    const HRESULT hr = session.Diagnostic()->SelfTest(qx::util::ToWide(item).c_str(), mode_, result.put());
    // A request turned down (a mode, no support, no such item) is no test that failed.
    if (FAILED(hr) && KindOfCallFailure(hr) != qxtools::ExitCode::kDriverFailure) Check(hr, "SelfTest");
    // SUCCEEDED accepts success codes other than S_OK too, so the test for the fallback is a
    // separate one on the same hr.
    const bool passed = SUCCEEDED(hr);
    const bool fellBack = hr == QX_S_DEFAULT_MODE;
    const std::string text = qx::util::ToUtf8(result.get());

    nlohmann::json body = Output::Envelope(Name());
    body["item"] = item;
    body["passed"] = passed;
    body["mode_requested"] = mode_;
    // With --mode 3 on an item that falls back, mode_requested is 3 and mode_run is 0; without the
    // fallback both are 3.
    body["mode_run"] = fellBack ? 0u : mode_;
    body["hresult"] = HexOf(hr);
    body["name"] = qxtools::DescribeHResult(hr).name;
    body["result"] = text;
    std::string shown = "item:   " + item + "\nresult: " + (passed ? "passed" : "failed") + " (mode " +
                        std::to_string(fellBack ? 0u : mode_) + ")\n";
    if (fellBack) shown += "note:   the item refused mode " + std::to_string(mode_) + " and ran mode 0\n";
    if (!text.empty()) shown += "text:   " + text + "\n";
    // The record gets the outcome before anything is printed.
    activity.Ended(passed ? "passed" : "failed", hr, text);
    if (passed) {
      output.Result(body, shown);
      return qxtools::ExitCode::kOk;
    }
    // A failed test is a result with its own exit code, not an exception, so the handler in Run
    // has no part in it and the document still carries the controller's text.
    output.FailedResult(body, shown, hr,
                        "The controller's self test failed; check the controller's health with `qxhost props` and "
                        "run the test again; if it fails again, the controller needs service.",
                        "SelfTest", qxtools::ExitCode::kSelfTestFailed);
    return qxtools::ExitCode::kSelfTestFailed;
  }

  // A self test talks to the controller that is being written; wait for the update.
  static void RefuseDuringUpdate(PluginSession& session, const std::string& item) {
    // A session without the firmware interface has no update state to ask for, so the test goes
    // ahead.
    if (!session.HasFirmware()) return;
    const UpdateStatus status = QueryUpdateStatus(session.Firmware(), item);
    // Only a running update refuses the test; one that failed or waits for its reboot does not.
    if (status.state == kStateRunning) {
      throw HostFailure(QX_E_FW_WRONG_STATE, qxtools::ExitCode::kRefused, "firmware update state -2 (running)",
                        "A firmware update is running on this item; wait until `qxhost status` no longer shows "
                        "it running, or pass --force.");
    }
  }

  std::string item_;
  // Also the mode an item falls back to, so without --mode the requested mode and the mode run are
  // both 0.
  ULONG mode_ = 0;
  bool force_ = false;
};

}  // namespace

std::unique_ptr<Command> MakeSelfTestCommand() { return std::make_unique<SelfTestCommand>(); }

}  // namespace qxhost
