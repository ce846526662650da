#include "source/cControllerMutex.h"

namespace nQxControllerSysApiExpert_16_2 {

cControllerMutex::cControllerMutex(StatusBlock status) : tPlatformMutex(&status, true) { ThrowIfError(status); }

}  // namespace nQxControllerSysApiExpert_16_2
