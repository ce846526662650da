// Writes a firmware file from its fields: the FileCRC line over everything
// that follows, the three header lines and one image section.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qxfwtool {

struct FirmwareFields {
  std::uint32_t fileFormat = 4;
  std::string model;
  std::string version;
  std::string target = "EmbeddedController";
};

// The file around a payload of `payloadSize` bytes: what precedes the payload
// (without the FileCRC line, which covers all of it) and what follows it.
struct FirmwareFrame {
  std::string header;
  std::string trailer;
};

// Raises ToolError(kUsage) for a text holding CR, LF or a key, or longer than a
// value may be, and ToolError(kFileError) when the file would not fit in 32 bits.
FirmwareFrame FrameFirmwareFile(const FirmwareFields& fields, std::uint64_t payloadSize);

// The first line, naming the checksum of the rest.
std::string FirstLine(std::uint32_t checksum);

struct FirmwarePackage : FirmwareFields {
  std::string_view payload;  // borrowed; must outlive PackFirmwareFile
};

// The whole file in memory, for small payloads and tests.
std::string PackFirmwareFile(const FirmwarePackage& package);

}  // namespace qxfwtool
