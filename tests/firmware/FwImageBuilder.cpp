#include "tests/firmware/FwImageBuilder.h"

#include <algorithm>

#include "includes/firmwareImageUtils.h"

namespace fwtest {

namespace {

void AddLine(std::string& out, const char* key, const std::optional<std::string>& value) {
  if (value) out += key + *value + "\r\n";
}

}  // namespace

BuiltImage BuildFwImage(const FwImageFields& fields) {
  BuiltImage built;
  std::string body;
  AddLine(body, "FileFormat::", fields.fileFormat);
  AddLine(body, "SupportedModelList::", fields.supportedModelList);
  AddLine(body, "PackageVersion::", fields.packageVersion);
  body += fields.beforeSections;
  std::vector<std::size_t> payloadInBody;
  for (const FwSection& section : fields.sections) {
    body += "HardwareTarget::" + section.target + "\r\n";
    body += "ByteCount::" + section.byteCount.value_or(std::to_string(section.payload.size())) + "\r\n\r\n";
    payloadInBody.push_back(body.size());
    body += section.payload;
  }
  body += fields.tail;

  const std::size_t lead = std::min<std::size_t>(fields.lead.size(), 2);
  // The hashed range starts at a fixed distance from the file's start, so each lead byte pulls one
  // byte of the first line's ending into it: lead 1 adds "\n", lead 2 adds "\r\n".
  const std::string hashed = std::string("\r\n").substr(2 - lead) + body;
  const std::uint32_t crc =
      computeCrc32(reinterpret_cast<const std::uint8_t*>(hashed.data()), static_cast<std::uint32_t>(hashed.size()));
  built.fileCrc = std::to_string(crc);
  const std::string first = fields.lead.substr(0, lead) + "FileCRC::" + built.fileCrc + "\r\n";
  built.bytes = first + body;
  // Offsets were noted relative to the body and move by the first line's length, lead included.
  for (std::size_t at : payloadInBody) built.payloadAt.push_back(static_cast<std::uint32_t>(first.size() + at));
  return built;
}

}  // namespace fwtest
