/*
 * Sends results to out_ as JSON or text, depending on json_, and notes and failure lines to err_.
 * Failure and FailedResult add an error object in JSON mode and finish with FailureLine in both
 * modes, so standard error tells of the failure either way. Each write is flushed, so a reader on
 * a pipe sees it at once.
 */
#include "tools/qxhost/Output.h"

#include "tools/qxhost/HResultText.h"
#include "tools/qxhost/TextFormat.h"

namespace qxhost {

nlohmann::json Output::Envelope(const std::string& command) {
  return nlohmann::json{{"schema", kSchema}, {"command", command}};
}

void Output::Result(const nlohmann::json& body, const std::string& text) const {
  if (json_) {
    out_ << body.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n' << std::flush;
  } else {
    out_ << text << std::flush;
  }
}

void Output::StreamedResult(const nlohmann::json& body, const std::string& text) const {
  if (json_) {
    // Indent -1 puts the document on one line. Line breaks inside strings are escaped, so a reader
    // can split the stream at '\n'.
    out_ << body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n' << std::flush;
  } else {
    out_ << text << std::flush;
  }
}

void Output::Note(const std::string& text) const { err_ << "qxhost: " << text << '\n' << std::flush; }

nlohmann::json Output::ErrorJson(HRESULT hr, const std::string& sentence, const std::string& detail) {
  const HResultText known = DescribeHResult(hr);
  // The list becomes a JSON object because each inner pair starts with a string.
  return {{"hresult", HexOf(hr)},
          {"name", known.name},
          {"message", sentence.empty() ? std::string(known.sentence) : sentence},
          {"detail", detail}};
}

void Output::FailureLine(HRESULT hr, const std::string& sentence, const std::string& detail) const {
  const HResultText known = DescribeHResult(hr);
  err_ << "qxhost: " << HexOf(hr) << " " << known.name << ": " << (sentence.empty() ? known.sentence : sentence);
  if (!detail.empty()) err_ << " (" << detail << ")";
  err_ << '\n' << std::flush;
}

void Output::Failure(const std::string& command, HRESULT hr, const std::string& sentence,
                     const std::string& detail) const {
  if (json_) {
    nlohmann::json body = Envelope(command);
    // Null says that no command was known, where the envelope would hold "".
    if (command.empty()) body["command"] = nullptr;
    body["error"] = ErrorJson(hr, sentence, detail);
    // The text replaces what cannot be shown as UTF-8 instead of failing on it.
    out_ << body.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n' << std::flush;
  }
  FailureLine(hr, sentence, detail);
}

// The body is taken by value, so adding "error" leaves the caller's object unchanged.
void Output::FailedResult(nlohmann::json body, const std::string& text, HRESULT hr, const std::string& sentence,
                          const std::string& detail) const {
  if (json_) {
    body["error"] = ErrorJson(hr, sentence, detail);
    out_ << body.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n' << std::flush;
  } else {
    out_ << text << std::flush;
  }
  FailureLine(hr, sentence, detail);
}

}  // namespace qxhost
