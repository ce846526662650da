#include "includes/oskit/protons/thread/tTrace.h"

#include "includes/oskit/protons/thread/tConsoleTraceDestination.h"

namespace nOSKIT000 {

namespace {
// Same translation unit, so the destination is built first and destroyed last.
tConsoleTraceDestination gConsoleDestination;
tTrace gProcessTrace(&gConsoleDestination);
}  // namespace

tTrace& ProcessTrace() noexcept { return gProcessTrace; }

}  // namespace nOSKIT000
