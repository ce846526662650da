/*
 * Supplies an empty run, so a worker that overrides nothing does no work.
 */
#include "source/features/firmware/cControllerDeviceThread.h"

namespace nQxControllerSysApiExpert_16_2 {

cControllerDeviceThread::~cControllerDeviceThread() = default;

void cControllerDeviceThread::run() {}

}  // namespace nQxControllerSysApiExpert_16_2
