// qxfw pack: a firmware file from a payload and the header texts.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "tools/common/ExitCode.h"

namespace qxfwtool {

struct PackOptions {
  std::string payloadPath;
  std::uint32_t fileFormat = 4;
  std::string model;
  std::string version;
  std::string target = "EmbeddedController";
  std::string outputPath;
  bool force = false;  // replace an existing output
};

// Raises ToolError for a failure the user is to be told about.
qxtools::ExitCode RunPack(const PackOptions& options, std::ostream& out, std::ostream& err);

}  // namespace qxfwtool
