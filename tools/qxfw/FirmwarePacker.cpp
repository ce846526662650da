#include "tools/qxfw/FirmwarePacker.h"

#include <limits>

#include "source/features/firmware/firmwareImageUtils.h"
#include "tools/qxfw/ToolError.h"

namespace qxfwtool {

namespace {

constexpr const char* kLineEnd = "\r\n";

// A line break inside a value would end the line early and shift every field;
// a key inside it would be found there before its own line, so the file would
// say something else than what was asked for.
void RequireOneLine(const char* what, const std::string& text) {
  if (text.size() > qxfw::kMaxValueLength) {
    throw ToolError(ExitCode::kUsage, std::string(what) + " must not be longer than " +
                                          std::to_string(qxfw::kMaxValueLength) + " bytes");
  }
  if (text.find_first_of("\r\n") != std::string::npos) {
    throw ToolError(ExitCode::kUsage, std::string(what) + " must not contain CR or LF");
  }
  for (const char* key : {qxfw::kFileCrcKey, qxfw::kFileFormatKey, qxfw::kSupportedModelListKey,
                          qxfw::kPackageVersionKey, qxfw::kHardwareTargetKey, qxfw::kByteCountKey}) {
    if (text.find(key) != std::string::npos) {
      throw ToolError(ExitCode::kUsage, std::string(what) + " must not contain " + key);
    }
  }
}

}  // namespace

std::string PackFirmwareFile(const FirmwarePackage& package) {
  RequireOneLine("--model", package.model);
  RequireOneLine("--version", package.version);
  RequireOneLine("--target", package.target);

  std::string body;
  body += std::string(qxfw::kFileFormatKey) + std::to_string(package.fileFormat) + kLineEnd;
  body += std::string(qxfw::kSupportedModelListKey) + package.model + kLineEnd;
  body += std::string(qxfw::kPackageVersionKey) + package.version + kLineEnd;
  body += std::string(qxfw::kHardwareTargetKey) + package.target + kLineEnd;
  body += std::string(qxfw::kByteCountKey) + std::to_string(package.payload.size()) + kLineEnd;
  body += kLineEnd;
  // Room for the payload, the final line end and a FileCRC line of at most 21 bytes.
  constexpr std::size_t kLimit = std::numeric_limits<std::uint32_t>::max();
  if (package.payload.size() > kLimit - body.size() - 2 - 21) {
    throw ToolError(ExitCode::kFileError, "the payload is too large for a firmware file");
  }
  body += package.payload;
  body += kLineEnd;  // the parser wants at least one byte after the payload

  const std::uint32_t crc =
      computeCrc32(reinterpret_cast<const std::uint8_t*>(body.data()), static_cast<std::uint32_t>(body.size()));
  return std::string(qxfw::kFileCrcKey) + std::to_string(crc) + kLineEnd + body;
}

}  // namespace qxfwtool
