#include "source/ConfigurationMarker.h"

#include <fcntl.h>
#include <unistd.h>

namespace nQxControllerSysApiExpert_16_2 {

// Close-on-exec, so a host forking meanwhile inherits nothing, and non-blocking,
// so a FIFO put in its place cannot stall an update.
bool ConfigurationMarkerPresent() {
  const int fd = ::open(kConfigurationMarker, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace nQxControllerSysApiExpert_16_2
