// The explicit lock's count, on one thread.
#include <gtest/gtest.h>

#include "tests/propertybag/BagTestSupport.h"

namespace {

// Checks that explicit locks nest on one thread: two Lock calls need two Unlock calls, and an
// Unlock with none outstanding answers E_FAIL.
TEST(PropertyBagLock, UnlockNeedsAnOutstandingLock) {
  auto bag = bagtest::NewBag();
  EXPECT_EQ(bag->Unlock(), E_FAIL);
  EXPECT_EQ(bag->Lock(), S_OK);
  EXPECT_EQ(bag->Lock(), S_OK);
  EXPECT_EQ(bag->SetInt(1, 1), S_OK) << "the holder keeps using the bag";
  EXPECT_EQ(bag->Unlock(), S_OK);
  EXPECT_EQ(bag->Unlock(), S_OK);
  EXPECT_EQ(bag->Unlock(), E_FAIL);
}

}  // namespace
