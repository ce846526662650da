// qxhost locks: who holds the system's action lock. Works without an expert and
// even when the plug-in cannot load, so it can explain a refused update.
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tools/qxhost/commands/Command.h"
#include "tools/qxhost/output/HostFailure.h"
#include "tools/qxhost/records/MarkerFile.h"
#include "tools/qxhost/records/UpdateLock.h"
#include "tools/qxhost/session/LoadedLibrary.h"

namespace qxhost {

namespace {

constexpr const char kServiceName[] = "libSysLatch.so.5";
constexpr const char kHolderQuery[] = "SysLatchCurrentHolder";
constexpr std::size_t kMaxIdLength = 4096;

using HolderQuery = int (*)(char*, std::size_t);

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
    LoadedLibrary service(plugin ? dlopen(kServiceName, RTLD_LAZY | RTLD_NOLOAD) : nullptr);
    if (!service) service.reset(dlopen(kServiceName, RTLD_LAZY | RTLD_LOCAL));
    if (!service) {
      throw HostFailure(E_FAIL, qxtools::ExitCode::kLoadFailed,
                        std::string("dlopen ") + kServiceName + ": " + LoaderError(),
                        "The platform's action-lock service is not on the loader's path; the plug-in cannot load "
                        "without it either. On a test machine, put the stand-ins' folder on LD_LIBRARY_PATH.");
    }
    dlerror();
    auto query = reinterpret_cast<HolderQuery>(dlsym(service.get(), kHolderQuery));
    if (query == nullptr) {
      throw HostFailure(E_NOTIMPL, qxtools::ExitCode::kRefused,
                        std::string("dlsym ") + kHolderQuery + ": " + LoaderError(),
                        "This action-lock service offers no holder query.");
    }
    Dl_info where{};
    const std::string servicePath =
        dladdr(reinterpret_cast<void*>(query), &where) != 0 && where.dli_fname != nullptr ? where.dli_fname : "";

    std::vector<char> buffer(256);
    int length = query(buffer.data(), buffer.size());
    while (length == -ERANGE && buffer.size() < kMaxIdLength) {
      buffer.resize(buffer.size() * 2);
      length = query(buffer.data(), buffer.size());
    }
    if (length < 0) {
      throw HostFailure(E_FAIL, qxtools::ExitCode::kRefused, std::string(kHolderQuery) + ": " + std::strerror(-length),
                        "The action-lock service's files cannot be read; check its folder ($SYSLATCH_DIR, default "
                        "/run/syslatch).");
    }
    const bool held = length > 0;
    // The service stores the terminator; never trust more than the buffer holds.
    const std::string holder = held ? std::string(buffer.data(), strnlen(buffer.data(), buffer.size())) : "";
    const bool marker = MarkerFilePresent();

    const UpdateLockView lock = ReadUpdateLock();
    nlohmann::json body = Output::Envelope(Name());
    body["update_lock"] = LockViewJson(lock);
    body["held"] = held;
    body["holder"] = held ? nlohmann::json(holder) : nlohmann::json();
    body["service"] = servicePath;
    body["marker_file"] = marker;
    std::string text =
        "holder:  " + (held ? holder : std::string("none")) + "\nservice: " + servicePath +
        "\nmarker:  " + kMarkerFile +
        (marker ? " present: updates take the action lock\n" : " absent: updates take no action lock and need root\n");
    text += std::string("qxhost:  ") + UpdateLockPath() + " " + HoldingName(lock.holding);
    if (lock.described && lock.holding != LockHolding::kFree) text += " by " + DescribeHolder(lock.record);
    if (!lock.problem.empty()) text += " (" + lock.problem + ")";
    text += lock.holding == LockHolding::kStale ? ": that process ended; nothing holds the lock\n" : "\n";
    output.Result(body, text);
    return qxtools::ExitCode::kOk;
  }
};

}  // namespace

std::unique_ptr<Command> MakeLocksCommand() { return std::make_unique<LocksCommand>(); }

}  // namespace qxhost
