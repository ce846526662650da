// Where a command's results and failures go. With JSON on, standard output carries
// exactly one JSON document per result (watch: one line per sample), errors included;
// text goes to standard output and failures to standard error otherwise.
#pragma once

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "hostapi/HostTypes.h"
#include "tools/common/ExitCode.h"
#include "tools/common/ToolEnvelope.h"

namespace qxhost {

// "qxhost/2": a failure carries what the command knew, `items` without items and a
// failed self test are failures, an unprovided reading is null.
inline constexpr const char kSchema[] = "qxhost/2";

class Output {
 public:
  // `terminal`: standard output is a terminal, so a command may animate a line on it.
  Output(bool json, std::ostream& out, std::ostream& err, bool terminal = false)
      : json_(json), terminal_(terminal), out_(out), err_(err) {}

  bool Json() const { return json_; }
  bool Terminal() const { return terminal_; }
  std::ostream& Out() const { return out_; }
  std::ostream& Err() const { return err_; }

  // The tool and the arguments every document names.
  void SetFrame(qxtools::DocumentFrame frame) { frame_ = std::move(frame); }
  // The loaded plug-in's version, named by every document from then on.
  void SetPluginVersion(const std::string& version) const { context_["plugin_version"] = version; }
  // A fact the command has learnt (item, file, model, versions): a failure
  // document carries every one learnt before it.
  void Know(const std::string& key, nlohmann::json value) const { context_[key] = std::move(value); }

  // {"command": command} to which a command adds its fields.
  static nlohmann::json Envelope(const std::string& command);

  // Prints `body` (an Envelope) as JSON, or `text` as it is; `code` is the exit
  // status the run ends with.
  void Result(const nlohmann::json& body, const std::string& text,
              qxtools::ExitCode code = qxtools::ExitCode::kOk) const;
  // One compact JSON line, or the text; flushed, for results that stream.
  void StreamedResult(const nlohmann::json& body, const std::string& text) const;
  // A warning that is not a failure: standard error only.
  void Note(const std::string& text) const;
  // The failure as the HRESULT in hex, its name and one sentence (the HRESULT's own
  // unless `sentence` is given), with `detail` saying what the tool was doing.
  void Failure(const std::string& command, HRESULT hr, const std::string& sentence, const std::string& detail,
               qxtools::ExitCode code) const;
  // A result that is also a failure (an update the controller could not apply):
  // `body` gains the "error" object and is printed as JSON, or `text` goes to
  // standard output and the failure line to standard error.
  void FailedResult(nlohmann::json body, const std::string& text, HRESULT hr, const std::string& sentence,
                    const std::string& detail, qxtools::ExitCode code) const;

  // {"hresult", "name", "message", "detail"}, the message being `sentence` or the HRESULT's own.
  static nlohmann::json ErrorJson(HRESULT hr, const std::string& sentence, const std::string& detail);

 private:
  void FailureLine(HRESULT hr, const std::string& sentence, const std::string& detail) const;
  // `body` with the frame and every fact learnt that it does not hold itself.
  nlohmann::json Complete(nlohmann::json body, int exitStatus) const;
  void Print(const nlohmann::json& document, int indent) const;

  bool json_;
  bool terminal_;
  std::ostream& out_;
  std::ostream& err_;
  qxtools::DocumentFrame frame_{kSchema, qxtools::IdentifyTool("qxhost"), {}};
  mutable nlohmann::json context_ = nlohmann::json::object();
};

}  // namespace qxhost
