#include "source/cControllerDeviceFirmwareAcceptance.h"

#include <algorithm>
#include <string_view>

#include "includes/firmwareImageUtils.h"
#include "includes/hostkit/HResultExceptions.h"
#include "includes/hostkit/TranslateStatus.h"
#include "qx/util/Exception.h"
#include "qx/util/Utf8.h"
#include "source/ControllerRaiseSite.h"
#include "status/QxErrException.h"

namespace nQxControllerSysApiExpert_16_2 {

namespace {

constexpr std::string_view kModelPrefix = "QX ";
// The FileCRC key and the CR LF that end the first line.
constexpr std::uint64_t kFileCrcLineOverhead = qxfw::kFileCrcKeyLength + 2;

constexpr std::uint32_t kSmallestImage = 9;
static_assert(qxfw::kFileCrcKeyLength <= kSmallestImage, "the first line's key is read only from a large enough image");

// Removes one leading prefix, so "QX A" and "A" both give "A". The view points into text and must
// not outlive it.
std::string_view WithoutModelPrefix(const std::string& text) {
  std::string_view view = text;
  if (view.substr(0, kModelPrefix.size()) == kModelPrefix) view.remove_prefix(kModelPrefix.size());
  return view;
}

// The update thread writes the PackageVersion text into the controller's
// version attribute, and every later property request reads it back as UTF-8
// up to its first NUL. A text that would not come back whole would make every
// later request fail, with no way back through the plug-in.
bool ReadsBackAsWritten(const std::string& text) {
  if (text.find('\0') != std::string::npos) return false;
  try {
    qx::util::Utf8ToWideLength(text.data(), text.data() + text.size());
  } catch (const qx::util::exception::Exception&) {
    return false;
  }
  return true;
}

}  // namespace

// The begin step's raise sites: the item's file and their fixed lines.
void CheckFirstLine(const std::uint8_t* data, std::uint32_t size) {
  // This test has to come first: the comparison below reads the key's full length from data
  // without a bound of its own.
  if (size < kSmallestImage || data == nullptr) {
    throw hostkit::FirmwareBadImageException(DeviceSiteAt(qxline::device::kImageTooSmall));
  }
  const char* key = qxfw::kFileCrcKey;
  if (!std::equal(key, key + qxfw::kFileCrcKeyLength, reinterpret_cast<const char*>(data))) {
    throw hostkit::FirmwareBadImageException(DeviceSiteAt(qxline::device::kNotAFirmwareFile));
  }
}

void CheckPayloadBounds(const cFwFileParser& header, std::uint32_t size) {
  if (!PayloadByteCount(header.getImages().front(), size)) QX_THROW(hostkit::FirmwareBadImageException);
}

void ValidateImagePresent(const std::uint8_t* data, std::uint32_t size) {
  if (data == nullptr || size == 0) QX_THROW(hostkit::FirmwareBadImageException);
}

void ParseHeader(cFwFileParser& header, const std::uint8_t* data, std::uint32_t size) { header.parse(data, size); }

void CheckFileFormat(const cFwFileParser& header) {
  // Only 3 and 4 pass. A 2 counts as a bad image, while a 5 is reported as a newer version.
  const std::uint32_t format = ReadLow32AsStrtol(header.getFileFormat());
  if (format < 3) QX_THROW(hostkit::FirmwareBadImageException);
  if (format > 4) QX_THROW(hostkit::FirmwareNewerVersionException);
}

void CheckModel(const cFwFileParser& header, const std::string& modelName) {
  // The list names one model; the whole text must match, not a part of it.
  if (WithoutModelPrefix(header.getSupportedModelList()) != WithoutModelPrefix(modelName)) {
    QX_THROW(hostkit::FirmwareWrongItemException);
  }
}

std::optional<std::uint32_t> ComputeFileChecksum(const std::string& fileCrcText, const std::uint8_t* data,
                                                 std::uint32_t size) {
  // With an 8-character CRC text, skip is 8 + 9 + 2 = 19, so a 100-byte image is summed over its
  // last 81 bytes. The 64-bit sum cannot wrap, and once skip is at most size the difference fits
  // 32 bits again.
  const std::uint64_t skip = fileCrcText.size() + kFileCrcLineOverhead;
  if (data == nullptr || skip > size) return std::nullopt;
  return computeCrc32(data + skip, static_cast<std::uint32_t>(size - skip));
}

void CheckChecksum(const cFwFileParser& header, const std::uint8_t* data, std::uint32_t size) {
  const std::string& fileCrc = header.getFileCRC();
  // An image shorter than its own FileCRC line has no checksum region to read.
  const std::optional<std::uint32_t> checksum = ComputeFileChecksum(fileCrc, data, size);
  if (!checksum) QX_THROW(hostkit::FirmwareBadImageException);
  // Compared at full width, so a text beyond 32 bits never matches.
  if (ReadAsStrtoul(fileCrc) != *checksum) QX_THROW(hostkit::FirmwareBadImageException);
}

void CheckSections(const cFwFileParser& header) {
  const std::vector<tFirmwareImage>& images = header.getImages();
  if (images.size() > 1) QX_THROW(hostkit::FirmwareBadImageException);
  if (images.front().hardwareTarget != kControllerHardwareTarget) QX_THROW(hostkit::FirmwareNewerVersionException);
}

std::uint32_t CheckPackageVersion(const cFwFileParser& header) {
  const std::string& text = header.getPackageVersion();
  if (!ReadsBackAsWritten(text)) QX_THROW(hostkit::FirmwareBadImageException);
  std::uint32_t version = 0;
  if (!ParseFirmwareVersion(text, version) || version == 0) {
    QX_THROW(hostkit::FirmwareBadVersionException);
  }
  return version;
}

bool CompareWithInstalled(std::uint32_t fileVersion, const std::string& installedVersion, bool force) {
  std::uint32_t installed = 0;
  // An installed version that cannot be read does not hold the update back.
  if (!ParseFirmwareVersion(installedVersion, installed)) return false;
  if (force) return false;
  // With 5 installed and force off, a file version of 4 raises, 5 returns true and 6 returns
  // false. With force on, all three return false, so a downgrade goes through.
  if (fileVersion < installed) QX_THROW(hostkit::FirmwareOlderVersionException);
  return fileVersion == installed;
}

void ValidateFirmwareImage(cFwFileParser& header, const std::uint8_t* data, std::uint32_t size,
                           const std::string& modelName) {
  ValidateImagePresent(data, size);
  ParseHeader(header, data, size);
  CheckFileFormat(header);
  CheckModel(header, modelName);
  CheckChecksum(header, data, size);
  CheckSections(header);
}

bool CheckFirmwareVersion(const cFwFileParser& header, const std::string& installedVersion, bool force) {
  // The package version is checked before the comparison starts, so a bad one raises even with
  // force on or an unreadable installed version.
  return CompareWithInstalled(CheckPackageVersion(header), installedVersion, force);
}

}  // namespace nQxControllerSysApiExpert_16_2
