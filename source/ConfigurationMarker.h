// The configuration marker: while it can be opened for reading, firmware updates
// take the system's action lock and need no administrator. The item decides by
// it; qxhost asks the same question to explain what the item will do.
#pragma once

namespace nQxControllerSysApiExpert_16_2 {

inline constexpr const char kConfigurationMarker[] = "/etc/qxonic/share/config.cdf";

// Only whether the file opens for reading counts; its content is never read.
bool ConfigurationMarkerPresent();

}  // namespace nQxControllerSysApiExpert_16_2
