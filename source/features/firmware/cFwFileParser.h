// The header record of a firmware file: the four header texts and the image
// sections, extracted without judging them (acceptance is the item's job).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "source/features/firmware/tFirmwareImage.h"

namespace nQxControllerSysApiExpert_16_2 {

class cFwFileParser {
 public:
  // Fills the record from an image. Raises qxerr::Exception with the failing
  // routine's status, or hostkit::FirmwareBadImageException (a payload outside
  // the image, or a value longer than qxfw::kMaxValueLength); the record may
  // then be partly filled.
  void parse(const std::uint8_t* data, std::uint32_t size);

  // Each raises hostkit::FirmwareBadImageException when its field is empty.
  const std::string& getFileCRC() const;
  const std::string& getFileFormat() const;
  const std::string& getSupportedModelList() const;
  const std::string& getPackageVersion() const;
  const std::vector<tFirmwareImage>& getImages() const;

 private:
  std::string FileCRC;
  std::string FileFormat;
  std::string SupportedModelList;
  std::string PackageVersion;
  std::vector<tFirmwareImage> images;
};

}  // namespace nQxControllerSysApiExpert_16_2
