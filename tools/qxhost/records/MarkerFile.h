// The file whose presence lets a user other than root update the firmware. The
// plug-in decides by it; qxhost only looks at it to explain what it sees.
#pragma once

#include <unistd.h>

namespace qxhost {

inline constexpr const char kMarkerFile[] = "/etc/qxonic/share/config.cdf";

inline bool MarkerFilePresent() { return ::access(kMarkerFile, F_OK) == 0; }

}  // namespace qxhost
