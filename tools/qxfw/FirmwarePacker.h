// Writes a firmware file from its fields: the FileCRC line over everything
// that follows, the three header lines and one image section.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qxfwtool {

struct FirmwarePackage {
  std::uint32_t fileFormat = 4;
  std::string model;
  std::string version;
  std::string target = "EmbeddedController";
  std::string_view payload;  // borrowed; must outlive PackFirmwareFile
};

// The whole file. Raises ToolError(kUsage) for a text holding CR or LF, and
// ToolError(kFileError) when the file would not fit in 32 bits.
std::string PackFirmwareFile(const FirmwarePackage& package);

}  // namespace qxfwtool
