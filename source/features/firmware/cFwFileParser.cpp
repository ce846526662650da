#include "source/features/firmware/cFwFileParser.h"

#include "includes/firmwareImageUtils.h"
#include "includes/hostkit/HResultExceptions.h"
#include "includes/oskit/quarks/StatusBlock.h"
#include "qx/util/RaiseSiteLines.h"

namespace nQxControllerSysApiExpert_16_2 {

namespace {

void RefuseLongValue(std::uint64_t length) {
  if (length > qxfw::kMaxValueLength) QX_THROW_AT(hostkit::FirmwareBadImageException, qxline::parser::kValueTooLong);
}

// The value's length is judged before it is copied: one line as long as the
// file must not cost a copy of the file.
void ReadHeaderLine(const std::uint8_t* data, std::uint32_t size, const char* key, std::string& field) {
  StatusBlock status;
  std::uint64_t first = 0;
  std::uint64_t length = 0;
  findLineValue(data, size, key, first, length, status);
  ThrowIfError(status);
  RefuseLongValue(length);
  getLineValue(data, size, key, field, status);
  ThrowIfError(status);
}

// As getValue, with the same length limit; leaves an error in `status` as
// getValue would.
void ReadSectionValue(const std::uint8_t* data, std::uint32_t size, const char* key, std::string& value,
                      StatusBlock& status) {
  std::uint64_t first = 0;
  std::uint64_t length = 0;
  findValue(data, size, key, first, length, status);
  if (status.code < 0) return;
  RefuseLongValue(length);
  getValue(data, size, key, value, status);
}

// A missing key or terminator inside a section is the normal end of the list;
// any other failure raises.
bool SectionStepDone(StatusBlock& status) {
  if (status.code == qxfw::kMissing) return true;
  ThrowIfError(status);
  return false;
}

const std::string& NonEmpty(const std::string& field, std::uint32_t line) {
  if (field.empty()) QX_THROW_AT(hostkit::FirmwareBadImageException, line);
  return field;
}

}  // namespace

void cFwFileParser::parse(const std::uint8_t* data, std::uint32_t size) {
  ReadHeaderLine(data, size, qxfw::kFileFormatKey, FileFormat);
  ReadHeaderLine(data, size, qxfw::kFileCrcKey, FileCRC);
  ReadHeaderLine(data, size, qxfw::kSupportedModelListKey, SupportedModelList);
  ReadHeaderLine(data, size, qxfw::kPackageVersionKey, PackageVersion);
  images.clear();

  // Each pass consumes a whole section (at least its CR LF CR LF), so the loop
  // ends after at most size / 4 passes whatever the file holds.
  std::uint32_t start = 0;
  while (start < size) {
    const std::uint8_t* section = data + start;
    const std::uint32_t rest = size - start;
    tFirmwareImage image;
    {
      StatusBlock status;
      ReadSectionValue(section, rest, qxfw::kHardwareTargetKey, image.hardwareTarget, status);
      ReadSectionValue(section, rest, qxfw::kByteCountKey, image.byteCount, status);
      if (SectionStepDone(status)) return;
    }
    std::uint32_t payload = 0;
    {
      StatusBlock status;
      getImageOffset(section, rest, payload, status);
      if (SectionStepDone(status)) return;
    }
    const std::uint64_t offset = std::uint64_t{payload} + start;
    if (offset >= size) QX_THROW_AT(hostkit::FirmwareBadImageException, qxline::parser::kPayloadOutside);
    image.offset = static_cast<std::uint32_t>(offset);
    std::uint32_t length = 0;
    {
      StatusBlock status;
      length = getImageEnd(section, rest, status);
      if (SectionStepDone(status)) return;
    }
    if (length == 0 || length >= rest) QX_THROW_AT(hostkit::FirmwareBadImageException, qxline::parser::kPayloadOutside);
    images.push_back(std::move(image));
    start += length;
  }
}

const std::string& cFwFileParser::getFileCRC() const { return NonEmpty(FileCRC, qxline::parser::kFileCrc); }

const std::string& cFwFileParser::getFileFormat() const { return NonEmpty(FileFormat, qxline::parser::kFileFormat); }

const std::string& cFwFileParser::getSupportedModelList() const {
  return NonEmpty(SupportedModelList, qxline::parser::kSupportedModelList);
}

const std::string& cFwFileParser::getPackageVersion() const {
  return NonEmpty(PackageVersion, qxline::parser::kPackageVersion);
}

const std::vector<tFirmwareImage>& cFwFileParser::getImages() const {
  if (images.empty()) QX_THROW_AT(hostkit::FirmwareBadImageException, qxline::parser::kImages);
  return images;
}

}  // namespace nQxControllerSysApiExpert_16_2
