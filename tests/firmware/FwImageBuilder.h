// Builds firmware file images from their fields, with a correct FileCRC, so
// tests describe images instead of carrying binary blobs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fwtest {

struct FwSection {
  std::string target = "EmbeddedController";
  std::optional<std::string> byteCount;  // the ByteCount text; unset: the payload's length
  std::string payload = "abc";
};

struct FwImageFields {
  // An unset header field leaves its line out.
  std::optional<std::string> fileFormat = "4";
  std::optional<std::string> supportedModelList = "QX A-1";
  std::optional<std::string> packageVersion = "21.8.0f158";
  std::string beforeSections;  // bytes between the header lines and the first section
  std::vector<FwSection> sections = {FwSection{}};
  std::string tail = "\r\n";  // bytes after the last payload
  // Bytes before the FileCRC line, at most 2: the checksum then still covers
  // what the acceptance step hashes, from the FileCRC text's length + 11 on.
  std::string lead;
};

struct BuiltImage {
  std::string bytes;
  std::string fileCrc;                   // the FileCRC text written
  std::vector<std::uint32_t> payloadAt;  // each section's first payload byte
  std::vector<std::uint8_t> Data() const { return {bytes.begin(), bytes.end()}; }
};

BuiltImage BuildFwImage(const FwImageFields& fields);

}  // namespace fwtest
