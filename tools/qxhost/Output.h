// Where a command's results and failures go. With JSON on, standard output carries
// exactly one JSON document per result (watch: one line per sample), errors included;
// text goes to standard output and failures to standard error otherwise.
#pragma once

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "hostapi/HostTypes.h"

namespace qxhost {

inline constexpr const char kSchema[] = "qxhost/1";

class Output {
 public:
  // `terminal`: standard output is a terminal, so a command may animate a line on it.
  Output(bool json, std::ostream& out, std::ostream& err, bool terminal = false)
      : json_(json), terminal_(terminal), out_(out), err_(err) {}

  bool Json() const { return json_; }
  bool Terminal() const { return terminal_; }
  std::ostream& Out() const { return out_; }
  std::ostream& Err() const { return err_; }

  // {"schema":"qxhost/1","command":command} to which a command adds its fields.
  static nlohmann::json Envelope(const std::string& command);

  // Prints `body` (an Envelope) as JSON, or `text` as it is.
  void Result(const nlohmann::json& body, const std::string& text) const;
  // One compact JSON line, or the text; flushed, for results that stream.
  void StreamedResult(const nlohmann::json& body, const std::string& text) const;
  // A warning that is not a failure: standard error only.
  void Note(const std::string& text) const;
  // The failure as the HRESULT in hex, its name and one sentence (the HRESULT's own
  // unless `sentence` is given), with `detail` saying what the tool was doing.
  void Failure(const std::string& command, HRESULT hr, const std::string& sentence, const std::string& detail) const;
  // A result that is also a failure (an update the controller could not apply):
  // `body` gains the "error" object and is printed as JSON, or `text` goes to
  // standard output and the failure line to standard error.
  void FailedResult(nlohmann::json body, const std::string& text, HRESULT hr, const std::string& sentence,
                    const std::string& detail) const;

  // {"hresult", "name", "message", "detail"}, the message being `sentence` or the HRESULT's own.
  static nlohmann::json ErrorJson(HRESULT hr, const std::string& sentence, const std::string& detail);

 private:
  void FailureLine(HRESULT hr, const std::string& sentence, const std::string& detail) const;

  bool json_;
  bool terminal_;
  std::ostream& out_;
  std::ostream& err_;
};

}  // namespace qxhost
