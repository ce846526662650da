// Round trip of the firmware file tool and the parser: whatever fields qxfw
// packs, the parser reads back field for field, and the FileCRC it writes is
// the checksum the acceptance step computes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "includes/firmwareImageUtils.h"
#include "includes/hostkit/HResultException.h"
#include "source/features/firmware/cFwFileParser.h"
#include "tools/qxfw/FirmwarePacker.h"
#include "tools/qxfw/ToolError.h"

namespace {

constexpr std::size_t kMaxInput = 1U << 18;

void Require(bool condition) {
  if (!condition) std::abort();
}

// An empty header text is refused by its accessor; the record itself holds "".
template <class Getter>
std::string Field(Getter getter) {
  try {
    return getter();
  } catch (const hostkit::HResultException&) {
    return std::string();
  }
}

// A line break ends a header line early; a key inside a header text would be
// found there before its own line; the parser takes no value beyond its limit.
bool Uncarried(std::string_view text) {
  if (text.size() > qxfw::kMaxValueLength) return true;
  static constexpr std::string_view kKeys[] = {
      "FileCRC::", "FileFormat::", "SupportedModelList::", "PackageVersion::", "HardwareTarget::", "ByteCount::"};
  if (text.find_first_of("\r\n") != std::string_view::npos) return true;
  for (const std::string_view key : kKeys)
    if (text.find(key) != std::string_view::npos) return true;
  return false;
}

// The input as fields: format (4 bytes), then model, version and target up to
// a 0xFF byte each, then the payload.
std::string_view NextField(std::string_view& rest) {
  const std::size_t end = rest.find('\xFF');
  const std::string_view field = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4 || size > kMaxInput) return 0;
  qxfwtool::FirmwarePackage package;
  package.fileFormat = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                       static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
  std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);
  package.model = std::string(NextField(rest));
  package.version = std::string(NextField(rest));
  package.target = std::string(NextField(rest));
  package.payload = rest;

  std::string file;
  try {
    file = qxfwtool::PackFirmwareFile(package);
  } catch (const qxfwtool::ToolError&) {
    // Only a field the format cannot carry is refused.
    Require(Uncarried(package.model) || Uncarried(package.version) || Uncarried(package.target));
    return 0;
  }
  const std::vector<std::uint8_t> image(file.begin(), file.end());  // exactly sized
  const auto length = static_cast<std::uint32_t>(image.size());
  nQxControllerSysApiExpert_16_2::cFwFileParser parser;
  parser.parse(image.data(), length);  // a packed file always parses

  Require(parser.getFileFormat() == std::to_string(package.fileFormat));
  Require(Field([&] { return parser.getSupportedModelList(); }) == package.model);
  Require(Field([&] { return parser.getPackageVersion(); }) == package.version);
  const auto& images = parser.getImages();
  Require(images.size() == 1);
  Require(images[0].hardwareTarget == package.target);
  Require(images[0].byteCount == std::to_string(package.payload.size()));
  Require(images[0].offset + package.payload.size() < length);
  Require(std::string_view(file).substr(images[0].offset, package.payload.size()) == package.payload);

  const std::string crc = parser.getFileCRC();
  const std::uint64_t skip = crc.size() + 11;
  Require(skip <= length);
  Require(crc == std::to_string(computeCrc32(image.data() + skip, static_cast<std::uint32_t>(length - skip))));
  return 0;
}
