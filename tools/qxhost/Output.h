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
  Output(bool json, std::ostream& out, std::ostream& err) : json_(json), out_(out), err_(err) {}

  bool Json() const { return json_; }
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

 private:
  bool json_;
  std::ostream& out_;
  std::ostream& err_;
};

}  // namespace qxhost
