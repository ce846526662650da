// A firmware version text and the number it packs into, so that two versions
// compare as numbers.
#pragma once

#include <cstdint>
#include <string>

namespace nQxControllerSysApiExpert_16_2 {

// major.minor.update, a phase letter d/a/b/f, build (digits up to the first
// non-digit; the rest is ignored). False for any other text or a number over
// its limit; `packed` is written only on success.
bool ParseFirmwareVersion(const std::string& text, std::uint32_t& packed);

}  // namespace nQxControllerSysApiExpert_16_2
