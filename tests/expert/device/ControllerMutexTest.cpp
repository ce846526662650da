#include "source/cControllerMutex.h"

#include <gtest/gtest.h>

#include "qx/util/RealtimeKernel.h"

namespace {

using nQxControllerSysApiExpert_16_2::cControllerMutex;
using nQxControllerSysApiExpert_16_2::tInheritance;

TEST(ControllerMutex, FirmwareLocksAlwaysInheritPropertyLockFollowsTheKernel) {
  EXPECT_TRUE(cControllerMutex().UsesPriorityInheritance());
  EXPECT_TRUE(cControllerMutex(tInheritance::kAlways).UsesPriorityInheritance());
  EXPECT_EQ(cControllerMutex(tInheritance::kOnRealtimeKernel).UsesPriorityInheritance(),
            qx::util::IsRealtimeKernel());
}

}  // namespace
