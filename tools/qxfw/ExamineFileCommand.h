// qxfw inspect: the header and sections of a firmware file, its checksum
// verdict and, given the controller's model, whether the controller would
// accept the file; given a public key, whether its signature holds.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "tools/common/ExitCode.h"
#include "tools/common/ToolEnvelope.h"

namespace qxfwtool {

struct ExamineOptions {
  std::string path;
  std::optional<std::string> model;  // set: judge the file as the controller would
  std::string installed;             // the installed version text; unreadable lets the update go ahead
  bool force = false;
  bool json = false;
  std::string key;        // set: judge the file's signature against this public key
  std::string signature;  // the signature file; empty: path + ".minisig"
};

// Raises ToolError(kFileError) when the file cannot be read. `frame` completes
// the JSON document.
qxtools::ExitCode RunExamine(const ExamineOptions& options, const qxtools::DocumentFrame& frame, std::ostream& out);

// The schema of qxfw's JSON documents.
inline constexpr const char kSchema[] = "qxfw/2";

}  // namespace qxfwtool
