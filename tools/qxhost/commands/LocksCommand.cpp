// qxhost locks: who holds the system's action lock. Works without an expert and
// even when the plug-in cannot load, so it can explain a refused update.
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "source/ConfigurationMarker.h"
#include "tools/qxhost/commands/Command.h"
#include "tools/qxhost/output/HostFailure.h"
#include "tools/qxhost/records/UpdateLock.h"
#include "tools/qxhost/session/ActionLockProbe.h"
#include "tools/qxhost/session/LoadedLibrary.h"

namespace qxhost {

namespace {

// Two separate locks are reported: the system's action lock, asked from its service library, and
// qxhost's own update lock, read from its record. A failure to reach the service ends the command
// before the second lock is read.
class LocksCommand final : public Command {
 public:
  const char* Name() const override { return "locks"; }
  const char* Description() const override { return "who holds the system's action lock (\"none\" when nobody)"; }
  void Configure(CLI::App&) override {}

  qxtools::ExitCode Run(PluginSession& session, const Output& output) override {
    return RunWithoutSession(session.Path(), output);
  }
  bool NeedsSession() const override { return false; }

  qxtools::ExitCode RunWithoutSession(const std::string& pluginPath, const Output& output) override {
    // The service the plug-in was linked with first; the loader's search when the
    // plug-in does not load.
    const LoadedLibrary plugin(dlopen(pluginPath.c_str(), RTLD_LAZY | RTLD_LOCAL));
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so this finds the
    // copy that the plug-in brought in. The plug-in's handle is held until the function returns,
    // which keeps that copy loaded during the query.
    LoadedLibrary service(plugin ? dlopen(kActionLockService, RTLD_LAZY | RTLD_NOLOAD) : nullptr);
    // This covers both a plug-in that did not load and one that loaded without bringing in the
    // service under this name.
    if (!service) service.reset(dlopen(kActionLockService, RTLD_LAZY | RTLD_LOCAL));
    if (!service) {
      throw HostFailure(E_FAIL, qxtools::ExitCode::kLoadFailed,
                        std::string("dlopen ") + kActionLockService + ": " + LoaderError(),
                        "The platform's action-lock service is not on the loader's path; the plug-in cannot load "
                        "without it either. On a test machine, put the stand-ins' folder on LD_LIBRARY_PATH.");
    }
    const ActionLockAnswer answer = AskActionLockHolder(service.get());
    // A missing query function is told apart from a query that ran and failed. It has to be tested
    // first, because the answer then holds the loader's text and not an errno value.
    if (answer.queryMissing) {
      throw HostFailure(E_NOTIMPL, qxtools::ExitCode::kRefused,
                        std::string("dlsym ") + kHolderQuery + ": " + answer.loaderText,
                        "This action-lock service offers no holder query.");
    }
    if (answer.error != 0) {
      throw HostFailure(E_FAIL, qxtools::ExitCode::kRefused,
                        std::string(kHolderQuery) + ": " + std::strerror(answer.error),
                        "The action-lock service's files cannot be read; check its folder ($SYSLATCH_DIR, default "
                        "/run/syslatch).");
    }
    // Only kHeld counts as held. Any other answer prints none in the text and gives a null holder
    // in the JSON.
    const bool held = answer.seen == ActionLockSeen::kHeld;
    const std::string& holder = answer.holder;
    const std::string& servicePath = answer.servicePath;
    // The marker does not change who holds the lock. It is shown because it decides whether
    // updates take the action lock at all, which helps to explain an answer of none.
    const bool marker = nQxControllerSysApiExpert_16_2::ConfigurationMarkerPresent();

    // This lock is independent of the service above, so one can be held while the other is free.
    const UpdateLockView lock = ReadUpdateLock();
    nlohmann::json body = Output::Envelope(Name());
    body["update_lock"] = LockViewJson(lock);
    body["held"] = held;
    body["holder"] = held ? nlohmann::json(holder) : nlohmann::json();
    body["service"] = servicePath;
    body["marker_file"] = marker;
    std::string text = "holder:  " + (held ? holder : std::string("none")) + "\nservice: " + servicePath +
                       "\nmarker:  " + nQxControllerSysApiExpert_16_2::kConfigurationMarker +
                       (marker ? " present: updates take the action lock\n"
                               : " absent or unreadable: updates take no action lock and need root\n");
    text += std::string("qxhost:  ") + UpdateLockPath() + " " + HoldingName(lock.holding);
    // A record can be present although the lock is free, so the holder is named only when the lock
    // is in another state. Otherwise a past run would look like the current holder.
    if (lock.described && lock.holding != LockHolding::kFree) text += " by " + DescribeHolder(lock.record);
    if (!lock.problem.empty()) text += " (" + lock.problem + ")";
    // A stale lock still names the process from its record, so the line adds that this process has
    // ended and blocks nothing.
    text += lock.holding == LockHolding::kStale ? ": that process ended; nothing holds the lock\n" : "\n";
    output.Result(body, text);
    return qxtools::ExitCode::kOk;
  }
};

}  // namespace

std::unique_ptr<Command> MakeLocksCommand() { return std::make_unique<LocksCommand>(); }

}  // namespace qxhost
