// The sensors the controller item publishes.
#pragma once

#include <cstdint>

namespace nQxControllerSysApiExpert_16_2 {

struct tSensorDescriptor {
  const char* name;
  std::uint32_t valueAttribute;
  std::uint32_t statusAttribute;
};

inline constexpr tSensorDescriptor kControllerSensors[] = {
    {"CPU Temp", 0x20013100, 0x20044C00},
};

}  // namespace nQxControllerSysApiExpert_16_2
