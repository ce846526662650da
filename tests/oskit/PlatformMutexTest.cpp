/*
 * Covers how the mutex constructor treats the status block it is given and what the object does
 * afterwards. An error already in the block prevents creation and is left as it was, while a
 * warning does not. Locking is recursive with and without priority inheritance.
 */
#include "includes/oskit/quarks/synchronization.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

TEST(PlatformMutex, CreatesAndIsRecursive) {
  StatusBlock status;
  nOSKIT000::tPlatformMutex mutex(&status);
  EXPECT_TRUE(mutex.IsInitialised());
  EXPECT_EQ(status.code, 0);
  std::lock_guard<nOSKIT000::tPlatformMutex> outer(mutex);
  std::lock_guard<nOSKIT000::tPlatformMutex> inner(mutex);  // the owner may take it again
}

TEST(PlatformMutex, NotCreatedWhenStatusAlreadyFailed) {
  StatusBlock status;
  ASSERT_TRUE(SetStatus(&status, -52008, "qxcntsae", "earlier", 1));
  nOSKIT000::tPlatformMutex mutex(&status);
  EXPECT_FALSE(mutex.IsInitialised());
  EXPECT_EQ(status.code, -52008);
  EXPECT_STREQ(status.file, "earlier");
  mutex.lock();  // harmless on a mutex that was never created
  mutex.unlock();
}

TEST(PlatformMutex, WarningDoesNotPreventCreation) {
  StatusBlock status;
  // Positive codes are warnings: creation goes ahead and the 7 stays in the block.
  status.code = 7;
  nOSKIT000::tPlatformMutex mutex(&status);
  EXPECT_TRUE(mutex.IsInitialised());
  EXPECT_EQ(status.code, 7);
}

TEST(PlatformMutex, InheritsPriorityOnlyWhenAsked) {
  for (const bool asked : {true, false}) {
    StatusBlock status;
    nOSKIT000::tPlatformMutex mutex(&status, asked);
    ASSERT_TRUE(mutex.IsInitialised());
    EXPECT_EQ(mutex.UsesPriorityInheritance(), asked);  // Linux offers the protocol
    // Nested guards are taken for both settings, since choosing a protocol must not cost the mutex
    // its recursion.
    std::lock_guard<nOSKIT000::tPlatformMutex> outer(mutex);
    std::lock_guard<nOSKIT000::tPlatformMutex> inner(mutex);
  }
}

TEST(PlatformMutex, NeverCreatedMeansNoInheritance) {
  StatusBlock status;
  ASSERT_TRUE(SetStatus(&status, -52008, "qxcntsae", "earlier", 1));
  nOSKIT000::tPlatformMutex mutex(&status, true);
  // Inheritance was asked for here, so the answer reflects the mutex that exists, not the request.
  EXPECT_FALSE(mutex.UsesPriorityInheritance());
}

}  // namespace
