/*
 * Collects the controller's state and qxhost's own records into one Prometheus text and sends it
 * to standard output, a textfile or a JSON body. A controller or record that cannot be read does
 * not end the run: it becomes a line in problems, and the up and success metrics drop to 0. The
 * controller is read first, then the records, and the summary metrics are added once the problems
 * are known. Only running out of memory or failing to write the result ends in an error.
 */
#include "tools/qxhost/commands/MetricsCommand.h"

#include <chrono>
#include <iostream>
#include <new>

#include "tools/common/HResultText.h"
#include "tools/qxhost/metrics/MetricsController.h"
#include "tools/qxhost/metrics/MetricsExposition.h"
#include "tools/qxhost/metrics/MetricsRecords.h"
#include "tools/qxhost/metrics/MetricsTextfile.h"
#include "tools/qxhost/output/HostFailure.h"
#include "tools/qxhost/output/TextFormat.h"
#include "tools/qxhost/session/ItemChoice.h"

namespace qxhost {

namespace {

constexpr const char kUnwritableSentence[] =
    "The metrics cannot be written; check that the folder exists and that qxhost may write to it.";

// The words `qxhost props` would say for the same failure.
std::string FailureText(const HostFailure& failure) {
  // The sentence is optional, so its colon is added only when there is one to follow.
  std::string text =
      HexOf(failure.Code()) + " " + qxtools::DescribeHResult(failure.Code()).name + " (" + failure.what() + ")";
  if (!failure.Sentence().empty()) text += ": " + failure.Sentence();
  return text;
}

class MetricsCommand final : public Command {
 public:
  const char* Name() const override { return "metrics"; }
  const char* Description() const override {
    return "the controller's state for Prometheus, on standard output or as DIR/qxcntsae.prom";
  }

  void Configure(CLI::App& command) override {
    command.add_option("--textfile", folder_,
                       "write DIR/qxcntsae.prom atomically, for node_exporter's textfile collector");
  }

  // A controller that cannot be read is a metric of its own, so the plug-in is
  // loaded here, where its failure is caught.
  bool NeedsSession() const override { return false; }
  // Only the path is taken from the given session; the metrics are read through a new session
  // opened from it, so both ways in share the same failure handling.
  qxtools::ExitCode Run(PluginSession& session, const Output& output) override {
    return RunWithoutSession(session.Path(), output);
  }

  qxtools::ExitCode RunWithoutSession(const std::string& pluginPath, const Output& output) override {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> problems;
    // The controller's metrics are gathered apart, so that the summary metrics, whose values
    // depend on how this reading ends, can still be placed ahead of them.
    MetricsExposition controller;
    // The two flags tell the stages apart: both false means the plug-in did not load, and loaded
    // without reachable means the controller could not be read. An exception leaves the later flag
    // false.
    bool loaded = false;
    bool reachable = false;
    try {
      // The session lives only inside the try block, so it is closed before the records are read.
      // It is given standard error, since standard output may carry the exposition.
      PluginSession session(pluginPath, std::cerr);
      loaded = true;
      reachable = AddControllerMetrics(session, controller, problems);
      // A false return raises nothing by itself. Throwing here sends that case through the catch
      // below, so it is listed as a problem like the others.
      if (!reachable) ThrowNoItems();
    } catch (const HostFailure& e) {
      problems.push_back((loaded ? "the controller: " : "the plug-in: ") + FailureText(e));
    } catch (const std::bad_alloc&) {
      // This handler must stand before the one for std::exception, its base class, which would
      // otherwise record the lack of memory as a controller problem and carry on.
      throw;
    } catch (const std::exception& e) {
      problems.push_back(std::string("the controller: ") + e.what());
    }
    MetricsExposition records;
    // Records are read even after the controller failed, so a broken plug-in does not hide them.
    if (const std::string problem = AddRecordMetrics(records); !problem.empty()) problems.push_back(problem);

    MetricsExposition all;
    all.Add("qxcntsae_up", "1 when the plug-in loaded and every controller item was read, 0 otherwise.",
            reachable ? 1 : 0);
    all.Add("qxcntsae_plugin_loaded", "1 when the plug-in loaded and initialised.", loaded ? 1 : 0);
    std::string loaderText;
    // The driver lookup adds nothing to problems, so a missing driver alone leaves the scrape
    // success at 1.
    all.Add("qxcntsae_driver_found",
            "1 when the loader finds the controller driver libqxcntdrv.so.1; 0 when it is missing.",
            ControllerDriverFound(loaderText) ? 1 : 0);
    all.Append(controller);
    all.Append(records);
    all.Add("qxcntsae_scrape_success",
            "1 when the controller and every qxhost record were read, 0 when anything was missing.",
            problems.empty() ? 1 : 0);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    all.Add("qxcntsae_scrape_duration_seconds", "How long reading the controller and the records took.", took.count());
    const std::string text = all.Text();

    // Said on standard error, where the journal keeps it for the timer's runs.
    for (const std::string& problem : problems) output.Note("metrics: " + problem);
    // The file is written before anything is printed, so a JSON answer with a textfile path means
    // that the write succeeded.
    if (!folder_.empty()) {
      if (const std::string failed = WriteTextfile(folder_, text); !failed.empty()) {
        throw HostFailure(E_FAIL, qxtools::ExitCode::kFileError, failed, kUnwritableSentence);
      }
    }
    // JSON is printed with or without --textfile. Plain text is printed only without it, so a
    // timer's run with a folder leaves standard output empty.
    if (output.Json()) {
      nlohmann::json body = Output::Envelope(Name());
      body["up"] = reachable;
      body["scrape_success"] = problems.empty();
      body["textfile"] = folder_.empty() ? nlohmann::json() : nlohmann::json(TextfilePath(folder_));
      body["problems"] = problems;
      body["exposition"] = text;
      output.Result(body, "");
    } else if (folder_.empty()) {
      output.Out() << text;
    }
    // Buffered text can fail as late as the flush, for example on a full disk. Without this test
    // the command would report success for cut output.
    if (!output.Out().flush()) {
      throw HostFailure(E_FAIL, qxtools::ExitCode::kFileError, "writing standard output", kUnwritableSentence);
    }
    return qxtools::ExitCode::kOk;
  }

 private:
  std::string folder_;
};

}  // namespace

std::unique_ptr<Command> MakeMetricsCommand() { return std::make_unique<MetricsCommand>(); }

}  // namespace qxhost
