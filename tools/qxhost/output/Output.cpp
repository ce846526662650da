/*
 * Writes results and failures as framed JSON documents or as plain text. In JSON mode a body goes
 * through Complete, which adds the learnt facts and the frame, and then Print, which writes and
 * flushes it. Facts, plug-in version and frame must therefore be set before the call that prints.
 * Failures end in FailureLine, so standard error gets its line in both modes.
 */
#include "tools/qxhost/output/Output.h"

#include "tools/common/HResultText.h"
#include "tools/qxhost/output/TextFormat.h"

namespace qxhost {

nlohmann::json Output::Envelope(const std::string& command) { return nlohmann::json{{"command", command}}; }

nlohmann::json Output::Complete(nlohmann::json body, int exitStatus) const {
  for (const auto& [key, value] : context_.items()) {
    // The body's own fields win over learnt facts. A field the body sets to null counts as
    // present, so it stays null.
    if (!body.contains(key)) body[key] = value;
  }
  return frame_.Framed(std::move(body), exitStatus);
}

void Output::Print(const nlohmann::json& document, int indent) const {
  // The text replaces what cannot be shown as UTF-8 instead of failing on it.
  out_ << document.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace) << '\n' << std::flush;
}

void Output::Result(const nlohmann::json& body, const std::string& text, qxtools::ExitCode code) const {
  if (json_) {
    Print(Complete(body, ToInt(code)), 2);
  } else {
    // The text gets no line feed added, so the caller must supply its own.
    out_ << text << std::flush;
  }
}

void Output::StreamedResult(const nlohmann::json& body, const std::string& text) const {
  if (json_) {
    // The last argument is the indent: -1 makes dump put the whole document on one line, which
    // lets a reader take the stream line by line.
    Print(Complete(body, -1), -1);
  } else {
    out_ << text << std::flush;
  }
}

void Output::Note(const std::string& text) const { err_ << "qxhost: " << text << '\n' << std::flush; }

nlohmann::json Output::ErrorJson(HRESULT hr, const std::string& sentence, const std::string& detail) {
  const qxtools::HResultText known = qxtools::DescribeHResult(hr);
  return {{"hresult", HexOf(hr)},
          {"name", known.name},
          {"message", sentence.empty() ? std::string(known.sentence) : sentence},
          {"detail", detail}};
}

void Output::FailureLine(HRESULT hr, const std::string& sentence, const std::string& detail) const {
  const qxtools::HResultText known = qxtools::DescribeHResult(hr);
  err_ << "qxhost: " << HexOf(hr) << " " << known.name << ": " << (sentence.empty() ? known.sentence : sentence);
  if (!detail.empty()) err_ << " (" << detail << ")";
  err_ << '\n' << std::flush;
}

void Output::Failure(const std::string& command, HRESULT hr, const std::string& sentence, const std::string& detail,
                     qxtools::ExitCode code) const {
  if (json_) {
    nlohmann::json body = Envelope(command);
    // A failure before any command is known still has the "command" key, as null rather than an
    // empty string.
    if (command.empty()) body["command"] = nullptr;
    body["error"] = ErrorJson(hr, sentence, detail);
    Print(Complete(std::move(body), ToInt(code)), 2);
  }
  FailureLine(hr, sentence, detail);
}

void Output::FailedResult(nlohmann::json body, const std::string& text, HRESULT hr, const std::string& sentence,
                          const std::string& detail, qxtools::ExitCode code) const {
  if (json_) {
    body["error"] = ErrorJson(hr, sentence, detail);
    Print(Complete(std::move(body), ToInt(code)), 2);
  } else {
    out_ << text << std::flush;
  }
  FailureLine(hr, sentence, detail);
}

}  // namespace qxhost
