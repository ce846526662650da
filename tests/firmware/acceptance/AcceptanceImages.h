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

// The files behind the checks that once told a file accepted that the update
// refuses: a byte before "FileCRC::"; a ByteCount the parser wraps to the
// payload's length but the update thread reads as a huge number; a ByteCount
// line before the section's target, which the record keeps while the parser
// sizes the payload from the one after the target. Each has a correct FileCRC.
Image WithByteBeforeFirstLine();
Image WithNegativeByteCount();
Image WithByteCountBeforeTarget();

// The HRESULT the boundary would return for whatever `run` raises; S_OK when it returns.
HRESULT ResultOf(const std::function<void()>& run);

}  // namespace accepttest
