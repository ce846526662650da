// One image section of a firmware file: its target, its ByteCount text and
// where its payload starts, counted from the start of the file.
#pragma once

#include <cstdint>
#include <string>

namespace nQxControllerSysApiExpert_16_2 {

struct tFirmwareImage {
  std::string hardwareTarget;
  std::string byteCount;
  std::uint32_t offset = 0;
};

}  // namespace nQxControllerSysApiExpert_16_2
