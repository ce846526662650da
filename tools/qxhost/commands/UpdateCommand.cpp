// qxhost update [ITEM] FILE [--force]: begins, hands over and follows a firmware
// update until the controller has applied it or failed.
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>

#include "hostapi/BStr.h"
#include "qx/util/Utf8.h"
#include "source/ConfigurationMarker.h"
#include "tools/common/FileNameText.h"
#include "tools/firmwarereport/FirmwareAcceptanceReport.h"
#include "tools/qxhost/commands/Command.h"
#include "tools/qxhost/output/HostFailure.h"
#include "tools/qxhost/output/ProgressDisplay.h"
#include "tools/qxhost/output/TextFormat.h"
#include "tools/qxhost/properties/ControllerFacts.h"
#include "tools/qxhost/records/ActivityRecord.h"
#include "tools/qxhost/records/RebootPending.h"
#include "tools/qxhost/records/StateText.h"
#include "tools/qxhost/records/UpdateLock.h"
#include "tools/qxhost/records/UpdateToVerify.h"
#include "tools/qxhost/session/ActionLockProbe.h"
#include "tools/qxhost/session/FirmwareImageObject.h"
#include "tools/qxhost/session/ItemChoice.h"
#include "tools/qxhost/session/UpdateState.h"
#include "tools/qxhost/update/FirmwareFileArguments.h"
#include "tools/qxhost/update/FirmwareFileName.h"
#include "tools/qxhost/update/FirmwareSignature.h"
#include "tools/qxhost/update/KeepRunningOnInterrupt.h"
#include "tools/qxhost/update/LockStateRecord.h"
#include "tools/qxhost/update/ShutdownInhibitor.h"
#include "tools/qxhost/update/UpdateAdvice.h"

namespace qxhost {

namespace {

using Clock = std::chrono::steady_clock;

namespace fw = nQxControllerSysApiExpert_16_2;

constexpr ULONG kKindFirmwareFile = 1;
// Must stay below one second: Pause puts the whole interval into the nanoseconds field, which
// nanosleep accepts only up to 999,999,999. 200 ms makes 200,000,000; a full second would be
// rejected, and the polling would run on without a pause.
constexpr std::chrono::milliseconds kPollInterval{200};

constexpr const char kInhibitReason[] =
    "The controller's firmware is being written; powering off now may leave it without working firmware.";

// The version the file carries, for the record; empty when it has none.
std::string FileVersionOf(ItqSysFirmwareImage* image, ULONG size, const ControllerFacts& facts) {
  const std::uint8_t* bytes = nullptr;
  if (FAILED(image->GetBytes(&bytes)) || bytes == nullptr) return "";
  // Runs the whole evaluation for the header's sake alone; the verdicts are not looked at, so a
  // file that would be refused still yields its version.
  return fw::ShownText(
      fw::EvaluateFirmwareImage(bytes, size, facts.model, facts.installedVersion, true).header.packageVersion);
}

// The whole interval, also when a signal arrives in between.
void Pause(std::chrono::milliseconds interval) {
  // When a signal cuts the sleep short, nanosleep writes the rest back into `left`: interrupted
  // after 50 of 200 ms, the loop sleeps another 150. An error other than EINTR ends the loop.
  timespec left{0, static_cast<long>(std::chrono::nanoseconds(interval).count())};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

double Seconds(Clock::duration elapsed) { return std::chrono::duration<double>(elapsed).count(); }

// Run takes the update lock and opens the activity record; Update then does the work in a fixed
// order. It reads the controller's facts, checks the start of the file, copies it, judges the
// signature, looks for a pending reboot, and only then begins, hands over and polls. A refusal
// leaves as a HostFailure that Run records. Once the polling has ended, Update records the outcome
// itself and Report turns it into text, JSON and exit code.
class UpdateCommand final : public Command {
 public:
  const char* Name() const override { return "update"; }
  const char* Description() const override {
    return "applies a firmware file to the item and waits until the controller has written it";
  }

  void Configure(CLI::App& command) override {
    arguments_.Configure(command);
    command.add_flag("--force", force_,
                     "install even the same or an older version, and update again while a reboot is pending");
    signatureArguments_.Configure(command);
  }

  qxtools::ExitCode Run(PluginSession& session, const Output& output) override {
    const std::string item = ChooseItem(session.Expert(), arguments_.Item());
    // The raw name goes on to everything that opens or matches the file; the display form must not
    // replace it there.
    const std::string file = arguments_.File();
    // What documents and records show; `file` itself opens the file.
    const std::string shown = qxtools::FileNameText(file);
    output.Know("item", item);
    output.Know("file", shown);
    // Before anything else, so a second updater learns at once that it must wait.
    UpdateLock lock(Name(), item, shown);
    // Declared after the lock and so destroyed before it: the next updater cannot get in while
    // this record is still open.
    ActivityRecord activity(output, Name(), item, shown);
    try {
      return Update(session, output, item, file, lock, activity);
    } catch (const HostFailure& e) {
      // Once the write runs, nothing qxhost does is a refusal any more.
      activity.Ended(writing_ ? "failed" : "refused", e.Code(), e.what());
      throw;
    }
  }

 private:
  qxtools::ExitCode Update(PluginSession& session, const Output& output, const std::string& item,
                           const std::string& file, UpdateLock& lock, ActivityRecord& activity) {
    ItqSysExpertFirmware2* firmware = session.Firmware();
    // The item checks the image against its model and version as its bag holds
    // them, and the bag is filled by a property request.
    const ControllerFacts facts = ReadControllerFacts(session, item);
    qxtools::FileToCopy opened = OpenFirmwareFile(file);
    const auto size = static_cast<ULONG>(opened.size());  // fits: a larger file is refused on opening
    // Has to come before the copy, which moves `opened` away. A value here means that the file is
    // already refused; the image then stays null, and the branch below throws before anything uses
    // it.
    const std::optional<fw::FirmwareAcceptanceReport> refusedByStart = RefusedByStart(opened, file, facts);
    const ComPtr<ItqSysFirmwareImage> image =
        refusedByStart ? ComPtr<ItqSysFirmwareImage>() : CopyFirmwareImage(std::move(opened));
    // Empty for a file refused by its start, since there is no image to read the version from.
    const std::string fileVersion = image ? FileVersionOf(image.get(), size, facts) : std::string();
    output.Know("model", facts.model);
    output.Know("installed_version", facts.installedVersion);
    output.Know("file_version", fileVersion);
    // Set before either call of Started, so a run that is refused right away has its versions on
    // record too.
    activity.SetVersions(fileVersion, facts.installedVersion);
    if (refusedByStart) {
      // Refused as the begin refuses it, which reads no more of it than its start.
      activity.Started();
      // Throws, so from here on the image is not null.
      Refuse(UpdateStep::Begin, refusedByStart->result, "BeginFirmwareUpdate");
    }
    const SignatureOutcome signature = JudgeImageSignature(image.get(), size, file, output);
    // The judgement goes into the record before the run starts, and the refusal follows only after
    // that. A run turned away for its signature therefore still shows what was found.
    activity.SetSignature(signature.Json(), !signature.Allows());
    activity.Started();
    RefuseUnlessSignatureAllows(signature);
    // The first check asks the plug-in, which knows this process only; the second reads the record
    // that earlier processes leave. --force skips both.
    if (!force_) {
      WarnWhileRebootPending(firmware, item);
      RefuseWhileRebootRecorded();
    }

    const std::wstring wideItem = qx::util::ToWide(item);
    const std::string shown = qxtools::FileNameText(file);
    // Filled in stages: what is known beforehand goes in here, the call's code after
    // UpdateFirmware, and the outcome in Report.
    nlohmann::json body = Output::Envelope(Name());
    body["item"] = item;
    body["file"] = shown;
    body["file_type"] = qxtools::FileNameText(FileTypeOf(file));
    body["size"] = size;
    body["force"] = force_;
    body["model"] = facts.model;
    body["installed_version"] = facts.installedVersion;
    body["file_version"] = fileVersion;
    body["signature"] = signature.Json();
    // Printed and flushed ahead of the write, so a person sees what is being installed while it
    // runs. With JSON, standard output has to hold nothing but the one document.
    if (!output.Json()) {
      output.Out() << "item:     " << item << " (" << facts.model << ", firmware " << facts.installedVersion
                   << ")\nfile:     " << shown << " (" << size << " bytes)\nsigned:   " << signature.Line() << "\n"
                   << std::flush;
    }

    // From here on a closed terminal only loses output, never the update or its record.
    const IgnoreBrokenPipe keepWriting;
    // Progress is no result: with JSON it goes to standard error, one line per phase.
    ProgressDisplay display(output.Json() ? output.Err() : output.Out(), !output.Json() && output.Terminal());
    const Clock::time_point start = Clock::now();
    UpdateStatus status;
    HRESULT updated = S_OK;
    // Held until the outcome is recorded and reported; one that comes meanwhile is told after it.
    KeepRunningOnInterrupt keepRunning;
    // Ends the progress line first, so that the note starts on a line of its own, and writes to
    // standard error, which keeps a JSON document on standard output whole. Without a signal it
    // does nothing.
    const auto tellOfSignal = [&] {
      if (const std::string note = keepRunning.TakeFirstNote(); !note.empty()) {
        display.EndLine();
        output.Err() << note << '\n' << std::flush;
      }
    };
    LockStateRecord lockState(lock, output);
    {
      // The block sets how long the inhibitor lives: it is there before the begin and goes when
      // the block is left, also when a refusal throws.
      const ShutdownInhibitor inhibitor(kInhibitReason);
      if (!inhibitor.Held()) {
        // Doing without the inhibitor is no reason to stop; the user is told to keep the machine
        // on instead.
        output.Note("no shutdown inhibitor (" + inhibitor.Why() +
                    "); the update goes on: do not shut down or suspend this machine until it ends.");
      }
      display.Show(UpdatePhase::Beginning, Clock::duration::zero());
      hostapi::BStrHolder token;
      const HRESULT begun =
          firmware->BeginFirmwareUpdate(wideItem.c_str(), 0, kKindFirmwareFile,
                                        qxtools::FileNameWide(FileTypeOf(file)).c_str(), 0, image.get(), token.put());
      // Returns only when the configuration marker is absent; RefuseFile below then reports the
      // same code without naming a lock.
      if (begun == QX_E_FW_WRONG_STATE) RefuseBusyActionLock();
      if (FAILED(begun))
        RefuseFile(UpdateStep::Begin, "BeginFirmwareUpdate", begun, image.get(), size, facts, force_, output);

      display.Show(UpdatePhase::Examining, Clock::now() - start);
      // Three answers matter: S_OK means that the write has started and must be followed, S_FALSE
      // that nothing is written because the version is already installed, and a failure code that
      // the file is refused. The token comes from the begin, and the image is the same object that
      // was handed over there.
      updated = firmware->UpdateFirmware(wideItem.c_str(), token.get(), force_ ? 1 : 0,
                                         qxtools::FileNameWide(file).c_str(), image.get());
      if (FAILED(updated))
        RefuseFile(UpdateStep::Update, "UpdateFirmware", updated, image.get(), size, facts, force_, output);
      // Set ahead of the first status query, so that a HostFailure thrown from the polling on is
      // recorded as "failed". After S_FALSE it stays false.
      writing_ = updated == S_OK;
      body["hresult"] = HexOf(updated);

      // Needed after a skip as well: the report shows this state and message although the loop
      // below does not run.
      status = QueryUpdateStatus(firmware, item);
      if (updated == S_OK) {
        // The write runs on the plug-in's thread; poll until it reports an outcome.
        const Clock::time_point writeStart = Clock::now();
        // Any state other than running ends the loop, including one that qxhost does not expect;
        // Report sorts them out.
        while (status.state == kStateRunning) {
          lockState.Set(status.state, display);
          // Two times on purpose: the phase depends on how long the write itself has run, the
          // display on the time since the begin. If the steps before took 3 s, then 10 s into the
          // write the phase is chosen for 10 s and 13 s are shown.
          display.Show(WritingPhase(Clock::now() - writeStart), Clock::now() - start);
          tellOfSignal();
          Pause(kPollInterval);
          status = QueryUpdateStatus(firmware, item);
        }
        // One that came during the last pause was held off too.
        tellOfSignal();
      }
      // Hands over the final state too, which the loop does not: it passes on the state only while
      // that is still running. After a skip this is the sole call.
      lockState.Set(status.state, display);
    }
    const Clock::duration elapsed = Clock::now() - start;
    if (updated == S_OK) display.Show(UpdatePhase::Finished, elapsed);
    display.EndLine();
    const bool skipped = updated == S_FALSE;
    // A skip is ruled out first, so an S_FALSE does not count as applied whatever state the query
    // gave. Apart from that, kStateRebootRequired is the one state that means success.
    const bool applied = !skipped && status.state == kStateRebootRequired;
    if (applied) {
      // The firmware is written by now, so trouble with the records becomes a note and leaves the
      // outcome and the exit code as they are. An empty text means that there was none.
      const std::string problems =
          MarkRebootPending({item, shown, FileVersionOf(image.get(), size, facts),
                             static_cast<std::int64_t>(std::time(nullptr)), static_cast<std::int64_t>(::getpid())});
      if (!problems.empty()) output.Note("the pending reboot could not be recorded everywhere: " + problems);
      const std::uint8_t* bytes = nullptr;
      // Keeps what the check after the reboot needs, including the version installed before and
      // the one the file carries. Null is passed when the image does not give its bytes.
      if (const std::string unkept =
              RecordUpdateToVerify(item, file, SUCCEEDED(image->GetBytes(&bytes)) ? bytes : nullptr, size,
                                   facts.installedVersion, fileVersion, signature.Json());
          !unkept.empty())
        output.Note("the update cannot be verified after the reboot: " + unkept);
    }
    // After a failed write `updated` is still S_OK, since the call only started it. E_FAIL takes
    // its place, or the record would pair "failed" with a success code.
    activity.Ended(skipped   ? "skipped"
                   : applied ? "applied"
                             : "failed",
                   applied || skipped ? updated : E_FAIL, status.message);
    // Comes after the record has ended, so the outcome is kept even if printing it fails. The body
    // is moved and must not be used afterwards.
    const qxtools::ExitCode code = Report(output, std::move(body), skipped, status, elapsed);
    // Tells of a signal that came while the outcome was being recorded and printed.
    tellOfSignal();
    // With the broken pipe ignored, a closed output shows up as a failed stream and does not end
    // the process.
    if (!output.Out()) {
      output.Note("standard output is closed; the outcome is kept in `qxhost history`.");
    }
    return code;
  }

  // Judged on the sealed copy: the bytes the plug-in will be handed.
  SignatureOutcome JudgeImageSignature(ItqSysFirmwareImage* image, ULONG size, const std::string& file,
                                       const Output& output) const {
    const std::uint8_t* bytes = nullptr;
    Check(image->GetBytes(&bytes), "GetBytes");
    // Only judges; the refusal is left to the caller, which first puts the judgement into the
    // activity record.
    SignatureOutcome signature = JudgeSignature(bytes, size, file, signatureArguments_, output);
    output.Know("signature", signature.Json());
    return signature;
  }

  // A file whose first bytes the begin refuses, once its name has passed: it costs no copy.
  std::optional<fw::FirmwareAcceptanceReport> RefusedByStart(const qxtools::FileToCopy& opened, const std::string& file,
                                                             const ControllerFacts& facts) const {
    // An empty answer means "not refused here", not "accepted". A name that does not match is left
    // to the begin, which checks the name before the bytes, so the user gets the same reason as
    // from the plug-in. Without a pattern the start is checked at once.
    if (facts.filePattern && !NameMatchesPattern(file, *facts.filePattern)) return std::nullopt;
    // Gets the first bytes together with the size of the whole file, so the rules can compare the
    // two although the rest has not been read.
    return fw::EvaluateFirmwareStart(opened.start(), static_cast<std::uint32_t>(opened.startSize()),
                                     static_cast<std::uint32_t>(opened.size()), facts.model, facts.installedVersion,
                                     force_);
  }

  // An update after one that waits for its reboot, in any earlier process.
  static void RefuseWhileRebootRecorded() {
    // Finding no record is the normal case and returns quietly; a record of an update on another
    // item refuses as well, since the item is not compared.
    const std::optional<PendingReboot> pending = ReadRebootPending();
    if (!pending) return;
    throw HostFailure(QX_E_FW_WRONG_STATE, qxtools::ExitCode::kRefused,
                      "reboot pending since " + UtcText(static_cast<std::time_t>(pending->since)) + " (" +
                          RebootPendingPath() + ", update of " + pending->file + ")",
                      "An earlier firmware update waits for a reboot; reboot the machine first, or pass --force to "
                      "update again anyway.");
  }

  // The plug-in would start a new update over one that still waits for its
  // reboot; a person rarely means that.
  static void WarnWhileRebootPending(ItqSysExpertFirmware2* firmware, const std::string& item) {
    // Ends the run with a HostFailure in that state and prints no mere warning; in other states it
    // returns and the update goes on.
    if (QueryUpdateStatus(firmware, item).state != kStateRebootRequired) return;
    throw HostFailure(QX_E_FW_WRONG_STATE, qxtools::ExitCode::kRefused, "firmware update state 4 (reboot required)",
                      "The last firmware update on this item waits for a reboot of the controller; reboot it first, "
                      "or pass --force to update again anyway.");
  }

  // This process holds qxhost's own lock, so no other qxhost updates; with the
  // marker the begin also takes the system's action lock. Refused with nobody
  // holding it, the lock service did not let this user in.
  static void RefuseBusyActionLock() {
    // Without the marker the begin takes no action lock, so the wrong state has another cause and
    // the caller goes on to report it. Past this line every path throws.
    if (!nQxControllerSysApiExpert_16_2::ConfigurationMarkerPresent()) return;
    if (const std::string missing = MissingActionLockFunction(); !missing.empty()) {
      throw HostFailure(QX_E_FW_WRONG_STATE, qxtools::ExitCode::kRefused,
                        "BeginFirmwareUpdate: the action-lock service lacks " + missing,
                        "The action-lock service libSysLatch.so.5 lacks the function " + missing +
                            ", so the plug-in refuses to update; install a complete lock service.");
    }
    std::string holder;
    std::string problem;
    // Tells who holds the lock through `holder`, or why that cannot be seen through `problem`;
    // which one counts depends on the answer.
    const ActionLockSeen seen = ProbeActionLock(holder, problem);
    if (seen == ActionLockSeen::kHeld) {
      throw HostFailure(
          QX_E_FW_WRONG_STATE, qxtools::ExitCode::kRefused, "BeginFirmwareUpdate: action lock held by " + holder,
          "Another program holds the system's action lock (" + holder + "); wait until it ends and try again.");
    }
    // Reached when the lock is free or could not be probed. The code differs from the one for a
    // held lock, because waiting does not help here.
    throw HostFailure(QX_E_URI_UNAUTHORIZED, qxtools::ExitCode::kRefused,
                      "BeginFirmwareUpdate: action lock refused, " +
                          (seen == ActionLockSeen::kFree ? std::string("nobody holds it") : problem),
                      "The action-lock service refused this user although no other update is running: a permission "
                      "problem of the lock service, not a busy controller. Run the update as root, or (on a test "
                      "machine with the simulated package) as a member of the group qxlatch.");
  }

  // The plug-in answers a file it cannot parse with a bare E_FAIL; the rules it
  // applies, run here on the same bytes, say what is wrong with the file.
  [[noreturn]] static void RefuseFile(UpdateStep step, const char* call, HRESULT hr, ItqSysFirmwareImage* image,
                                      ULONG size, const ControllerFacts& facts, bool force, const Output& output) {
    const std::uint8_t* bytes = nullptr;
    // Only the bare E_FAIL needs explaining; other codes have a sentence of their own and go
    // straight to Refuse.
    if (hr == E_FAIL && SUCCEEDED(image->GetBytes(&bytes)) && bytes != nullptr) {
      const fw::FirmwareAcceptanceReport report =
          fw::EvaluateFirmwareImage(bytes, size, facts.model, facts.installedVersion, force);
      for (const fw::FirmwareRuleVerdict& verdict : report.rules) {
        // The first failed rule in the report's order is the one named; later failures are not
        // mentioned.
        if (verdict.outcome != fw::FirmwareRuleOutcome::Failed) continue;
        output.Know("file_check", {{"rule", verdict.rule}, {"sentence", verdict.sentence}});
        // These three rules fail when the file cannot be read as firmware at all, so a fresh copy
        // is the advice. A failure of another rule means a readable file that does not suit, and
        // gets the step's usual sentence.
        const bool unreadable =
            verdict.rule == "CheckFirstLine" || verdict.rule == "ValidateImagePresent" || verdict.rule == "ParseHeader";
        throw HostFailure(hr, qxtools::ExitCode::kRefused,
                          std::string(call) + ", " + verdict.rule + ": " + verdict.sentence,
                          unreadable ? "The firmware file is damaged or not a firmware file; get a fresh copy of "
                                       "the file."
                                     : UpdateRefusalSentence(step, hr));
      }
    }
    // Also the way out when the bytes are not to be had, or when no rule fails although the
    // plug-in said E_FAIL.
    Refuse(step, hr, call);
  }

  [[noreturn]] static void Refuse(UpdateStep step, HRESULT hr, const char* call) {
    // The code alone decides the kind of exit, while the sentence depends on the step too, so the
    // same code can read differently for the begin and the update.
    throw HostFailure(hr, KindOfCallFailure(hr), call, UpdateRefusalSentence(step, hr));
  }

  qxtools::ExitCode Report(const Output& output, nlohmann::json body, bool skipped, const UpdateStatus& status,
                           Clock::duration elapsed) const {
    // The same test as in Update; the two must stay alike, or the report would contradict the
    // activity record and the reboot record.
    const bool applied = !skipped && status.state == kStateRebootRequired;
    const char* outcome = skipped ? "skipped" : applied ? "applied" : "failed";
    body["outcome"] = outcome;
    body["state"] = status.state;
    body["state_name"] = UpdateStateName(status.state);
    body["message"] = status.message;
    body["reboot_required"] = applied;
    body["elapsed_seconds"] = Seconds(elapsed);

    std::string text = "result:   ";
    if (skipped) {
      text += "skipped: the controller already runs this firmware version (pass --force to write it again)\n";
    } else if (applied) {
      text += "applied\n";
    } else {
      text += "failed (state " + std::to_string(status.state) + ", " + UpdateStateName(status.state) + ")\n";
    }
    text += std::string("reboot:   ") +
            (applied ? "required: reboot the controller to finish the update\n" : "not required\n");
    if (!status.message.empty()) text += "message:  " + status.message + "\n";

    // A skip counts as success: the wanted version is already there, so a script that repeats the
    // update gets kOk again.
    if (skipped || applied) {
      output.Result(body, text);
      return qxtools::ExitCode::kOk;
    }
    const std::string detail =
        "firmware update state " + std::to_string(status.state) + " (" + UpdateStateName(status.state) + ")";
    // The controller's own message is preferred as the advice; the general sentence stands in when
    // it is empty.
    if (status.state == kStateFailed) {
      output.FailedResult(
          body, text, E_FAIL,
          status.message.empty() ? "The controller did not apply the firmware; try the update again." : status.message,
          detail, qxtools::ExitCode::kRefused);
      return qxtools::ExitCode::kRefused;
    }
    // Neither applied nor failed, so nothing is claimed about the firmware: the exit code points
    // to the driver, and the user is sent to `qxhost status`.
    output.FailedResult(body, text, E_UNEXPECTED,
                        "The item ended the update in a state qxhost does not expect; check `qxhost status`.", detail,
                        qxtools::ExitCode::kDriverFailure);
    return qxtools::ExitCode::kDriverFailure;
  }

  FirmwareFileArguments arguments_;
  SignatureArguments signatureArguments_;
  bool force_ = false;
  // Carries the progress of Update over to the handler in Run, which cannot see Update's locals
  // once an exception has left it. It is not set back to false, so one object serves one run.
  bool writing_ = false;
};

}  // namespace

std::unique_ptr<Command> MakeUpdateCommand() { return std::make_unique<UpdateCommand>(); }

}  // namespace qxhost
