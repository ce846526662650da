#include "tools/qxfw/FirmwarePacker.h"

#include <limits>

#include "includes/firmwareImageUtils.h"
#include "tools/firmwarereport/StreamingChecksum.h"
#include "tools/qxfw/ToolError.h"

namespace qxfwtool {

namespace {

constexpr const char* kLineEnd = "\r\n";

// A line break inside a value would end the line early and shift every field;
// a key inside it would be found there before its own line, so the file would
// say something else than what was asked for.
void RequireOneLine(const char* what, const std::string& text) {
  if (text.size() > qxfw::kMaxValueLength) {
    throw ToolError(qxtools::ExitCode::kUsage,
                    std::string(what) + " must not be longer than " + std::to_string(qxfw::kMaxValueLength) + " bytes");
  }
  if (text.find_first_of("\r\n") != std::string::npos) {
    throw ToolError(qxtools::ExitCode::kUsage, std::string(what) + " must not contain CR or LF");
  }
  for (const char* key : {qxfw::kFileCrcKey, qxfw::kFileFormatKey, qxfw::kSupportedModelListKey,
                          qxfw::kPackageVersionKey, qxfw::kHardwareTargetKey, qxfw::kByteCountKey}) {
    if (text.find(key) != std::string::npos) {
      throw ToolError(qxtools::ExitCode::kUsage, std::string(what) + " must not contain " + key);
    }
  }
}

}  // namespace

FirmwareFrame FrameFirmwareFile(const FirmwareFields& fields, std::uint64_t payloadSize) {
  RequireOneLine("--model", fields.model);
  RequireOneLine("--version", fields.version);
  RequireOneLine("--target", fields.target);

  FirmwareFrame frame;
  frame.header += std::string(qxfw::kFileFormatKey) + std::to_string(fields.fileFormat) + kLineEnd;
  frame.header += std::string(qxfw::kSupportedModelListKey) + fields.model + kLineEnd;
  frame.header += std::string(qxfw::kPackageVersionKey) + fields.version + kLineEnd;
  frame.header += std::string(qxfw::kHardwareTargetKey) + fields.target + kLineEnd;
  frame.header += std::string(qxfw::kByteCountKey) + std::to_string(payloadSize) + kLineEnd;
  frame.header += kLineEnd;
  frame.trailer = kLineEnd;  // the parser wants at least one byte after the payload
  // Room for the payload, the trailer and a FileCRC line of at most 21 bytes.
  constexpr std::uint64_t kLimit = std::numeric_limits<std::uint32_t>::max();
  if (payloadSize > kLimit - frame.header.size() - frame.trailer.size() - 21) {
    throw ToolError(qxtools::ExitCode::kFileError, "the payload is too large for a firmware file");
  }
  return frame;
}

std::string FirstLine(std::uint32_t checksum) {
  return std::string(qxfw::kFileCrcKey) + std::to_string(checksum) + kLineEnd;
}

std::string PackFirmwareFile(const FirmwarePackage& package) {
  const FirmwareFrame frame = FrameFirmwareFile(package, package.payload.size());
  const std::string body = frame.header + std::string(package.payload) + frame.trailer;
  const std::uint32_t crc =
      computeCrc32(reinterpret_cast<const std::uint8_t*>(body.data()), static_cast<std::uint32_t>(body.size()));
  return FirstLine(crc) + body;
}

}  // namespace qxfwtool
