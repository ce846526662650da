// Firmware images for the acceptance tests, built from their fields, plus the
// few damaged forms a builder of correct files cannot write.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "hostapi/HostTypes.h"
#include "tests/firmware/FwImageBuilder.h"

namespace accepttest {

using Image = std::vector<std::uint8_t>;

Image Build(const fwtest::FwImageFields& fields);
fwtest::FwImageFields WithFormat(const char* format);
fwtest::FwImageFields WithModelList(const char* list);
fwtest::FwImageFields WithVersion(const char* version);
fwtest::FwImageFields WithSections(std::vector<fwtest::FwSection> sections);

// A correct image whose FileCRC text is replaced by edit(correct text).
Image WithFileCrc(const fwtest::FwImageFields& fields, const std::function<std::string(const std::string&)>& edit);
// A correct image with its last payload byte changed after the checksum was taken.
Image WithPayloadFlipped(const fwtest::FwImageFields& fields);

// The HRESULT the boundary would return for whatever `run` raises; S_OK when it returns.
HRESULT ResultOf(const std::function<void()>& run);

}  // namespace accepttest
