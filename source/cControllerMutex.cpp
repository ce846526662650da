/*
 * Picks priority inheritance on request or on a real-time kernel, and turns a failed creation into
 * an exception.
 */
#include "source/cControllerMutex.h"

#include "qx/util/RealtimeKernel.h"

namespace nQxControllerSysApiExpert_16_2 {

cControllerMutex::cControllerMutex(tInheritance inheritance, StatusBlock status)
    : tPlatformMutex(&status, inheritance == tInheritance::kAlways || qx::util::IsRealtimeKernel()) {
  ThrowIfError(status);
}

}  // namespace nQxControllerSysApiExpert_16_2
