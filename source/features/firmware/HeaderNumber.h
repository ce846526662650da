// Numbers in header texts, read the way strtol and strtoul read them but only
// from a bounded copy: a header text is not NUL-terminated and may hold anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "source/features/firmware/tFirmwareImage.h"

namespace nQxControllerSysApiExpert_16_2 {

// strtol's value, cut to its low 32 bits.
std::uint32_t ReadLow32AsStrtol(const std::string& text);
unsigned long ReadAsStrtoul(const std::string& text);

// The byte count the update thread hands the driver: the section's ByteCount
// text read the way strtoul does. Empty when that reads as 0 (an empty write,
// which the controller fails) or when the payload it describes would not lie
// inside an image of `imageSize` bytes; nothing is written then.
std::optional<std::uint64_t> PayloadByteCount(const tFirmwareImage& section, std::uint64_t imageSize);

}  // namespace nQxControllerSysApiExpert_16_2
