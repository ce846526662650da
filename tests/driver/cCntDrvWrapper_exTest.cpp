#include "includes/cCntDrvWrapper_ex.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <string>

#include "status/QxErrException.h"
#include "tests/driver/SimulatedDriver.h"

namespace {

using nQxControllerSysApiExpert_16_2::nQxCntDrvWrapper::cCntDrvWrapper_ex;
using qxtest::SimulatorCallsTo;

constexpr std::uint32_t kModelName = 0x10000100;
constexpr std::uint32_t kFirmwareVersion = 0x10000400;
constexpr std::uint32_t kControllerKind = 0x20000500;

// Builds the whole payload expected from a raised status. The tests compare it as a complete
// string, so the line numbers used in this file must agree with those the wrapper reports.
std::string MacroStatusPayload(std::uint32_t line) {
  return "{\"error_constant\":\"l_MacroStatus\",\"file\":\"includes/cCntDrvWrapper_ex\",\"line\":" +
         std::to_string(line) + ",\"component\":\"qxcntsae\"}";
}

class WrapperTest : public qxtest::SimulatedDriverTest {
 protected:
  void SetUp() override {
    // The base reset has to come first, so that the controller is opened on a driver with default
    // settings.
    SimulatedDriverTest::SetUp();
    wrapper_ = std::make_unique<cCntDrvWrapper_ex>();
    ASSERT_EQ(wrapper_->openController(), 0);
  }
  // Destroyed with the fixture, which is after TearDown has reset the simulator. Tests that look
  // at the closing call therefore reset this pointer themselves.
  std::unique_ptr<cCntDrvWrapper_ex> wrapper_;
};

TEST_F(WrapperTest, TextReadAsksForTheSizeThenFillsAZeroedBufferOfThatSize) {
  ASSERT_EQ(qxsim_setText(kModelName, "QX-A1"), 0);
  std::string value = "previous";
  wrapper_->getAttributeUTF8(kModelName, value);
  EXPECT_EQ(value, "QX-A1");

  const auto calls = SimulatorCallsTo("QXCNTDRV_getAttributeUTF8");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].buffer_null);
  EXPECT_EQ(calls[0].size, 0u);
  EXPECT_FALSE(calls[1].buffer_null);
  EXPECT_TRUE(calls[1].buffer_zeroed);
  // Five characters of "QX-A1" plus the terminator.
  EXPECT_EQ(calls[1].size, 6u);
}

TEST_F(WrapperTest, SizeQueryAnsweredWithSuccessLeavesTheTextAsItWas) {
  // An injected 0 makes the size query succeed without reporting a size. The wrapper takes that as
  // nothing to fetch, so it makes no second call and does not touch the string.
  qxsim_setFunctionFault("QXCNTDRV_getAttributeUTF8", 0, 0);
  std::string value = "untouched";
  wrapper_->getAttributeUTF8(kModelName, value);
  EXPECT_EQ(value, "untouched");
  EXPECT_EQ(SimulatorCallsTo("QXCNTDRV_getAttributeUTF8").size(), 1u);
}

TEST_F(WrapperTest, TextWithoutTerminatorIsCutAtTheReportedSize) {
  // The simulator now leaves the terminator out of both the text and the size. For "21.8.0f158" it
  // reports 10, and the wrapper must take the length from that number, since no zero byte ends the
  // text.
  qxsim_setTextWithoutNul(1);
  ASSERT_EQ(qxsim_setText(kFirmwareVersion, "21.8.0f158"), 0);
  std::string value;
  wrapper_->getAttributeUTF8(kFirmwareVersion, value);
  EXPECT_EQ(value, "21.8.0f158");
  EXPECT_EQ(SimulatorCallsTo("QXCNTDRV_getAttributeUTF8").back().size, 10u);
}

// Whatever size the driver reports, one the heap cannot give is out of memory.
TEST_F(WrapperTest, TextSizeThatCannotBeAllocatedIsOutOfMemory) {
  for (const std::uint64_t size : {std::uint64_t{1} << 62, std::uint64_t{1} << 63, ~std::uint64_t{0}}) {
    SCOPED_TRACE(size);
    qxsim_reportTextSize(kModelName, size);
    std::string value = "kept";
    EXPECT_THROW(wrapper_->getAttributeUTF8(kModelName, value), std::bad_alloc);
    EXPECT_EQ(value, "kept");
    EXPECT_EQ(SimulatorCallsTo("QXCNTDRV_getAttributeUTF8").back().size, 0u) << "no second call without a buffer";
  }
}

TEST_F(WrapperTest, RequiredSizeOfZeroGivesAnEmptyText) {
  // With no terminator counted, an empty text needs 0 bytes. Unlike a size query answered with
  // success, this must replace the old value.
  qxsim_setTextWithoutNul(1);
  ASSERT_EQ(qxsim_setText(kModelName, ""), 0);
  std::string value = "stale";
  wrapper_->getAttributeUTF8(kModelName, value);
  EXPECT_EQ(value, "");
}

TEST_F(WrapperTest, FailedSecondStepRaisesAndKeepsTheText) {
  // The count 2 lets the size query through and fails the call that fills the buffer. The caller's
  // string may change only after both steps succeed.
  qxsim_setAttributeFault(kModelName, -26937, 2);
  std::string value = "kept";
  try {
    wrapper_->getAttributeUTF8(kModelName, value);
    FAIL() << "no exception";
  } catch (const qxerr::Exception& e) {
    EXPECT_EQ(e.Code(), -26937);
    EXPECT_STREQ(e.Payload(), MacroStatusPayload(117).c_str());
  }
  EXPECT_EQ(value, "kept");
}

TEST_F(WrapperTest, NumbersAreReadFromTheDriver) {
  std::uint32_t kind = 0;
  EXPECT_EQ(wrapper_->getAttributeU32(kControllerKind, kind), 0);
  EXPECT_EQ(kind, 1u);
  // A negative value must come back through the reference and not be mistaken for a failing
  // status, which is the return value.
  ASSERT_EQ(qxsim_setI32(0x30000100, -12), 0);
  std::int32_t signedValue = 0;
  EXPECT_EQ(wrapper_->getAttributeI32(0x30000100, signedValue), 0);
  EXPECT_EQ(signedValue, -12);
  ASSERT_EQ(qxsim_setDouble(0x40000100, 2.5), 0);
  double real = 0;
  EXPECT_EQ(wrapper_->getAttributeDBL(0x40000100, real), 0);
  EXPECT_EQ(real, 2.5);
}

TEST_F(WrapperTest, WritesReachTheDriver) {
  EXPECT_EQ(wrapper_->setAttributeUTF8(kFirmwareVersion, "21.9.0f1"), 0);
  // Read back through the simulator's own interface, so a fault in the wrapper's read path cannot
  // hide one in its write path.
  char text[32] = {};
  qxsim_getText(kFirmwareVersion, text, sizeof text);
  EXPECT_STREQ(text, "21.9.0f1");
  EXPECT_EQ(wrapper_->setAttributeU32(kControllerKind, 3), 0);
  std::uint32_t kind = 0;
  ASSERT_EQ(qxsim_getU32(kControllerKind, &kind), 0);
  EXPECT_EQ(kind, 3u);
}

TEST_F(WrapperTest, FirmwareAndSelfTestArgumentsPassUnchanged) {
  const char payload[] = "QXFW-image";
  // The size includes the array's terminator, 11 bytes in all, and the simulator must report the
  // same 11 as received.
  EXPECT_EQ(wrapper_->updateFirmware2(payload, sizeof payload, 1), 0);
  char seen[sizeof payload] = {};
  EXPECT_EQ(qxsim_lastPayload(seen, sizeof seen), sizeof payload);
  EXPECT_STREQ(seen, payload);
  EXPECT_EQ(SimulatorCallsTo("QXCNTDRV_updateFirmware2").back().value, 1u);

  EXPECT_EQ(wrapper_->performSelfTest(7), 0);
  EXPECT_EQ(SimulatorCallsTo("QXCNTDRV_performSelfTest").back().value, 7u);
}

// One wrapper operation, the driver function to inject a status into, and the wrapper line its
// exception must name.
struct GuardedOperation {
  const char* name;
  const char* driverFunction;
  std::uint32_t line;
  std::function<std::int32_t(cCntDrvWrapper_ex&)> call;
};

// Both tests using this table inject the driver's status, so the arguments only need to compile.
// That is why the I32 and DBL rows can reuse the identifier of a u32 attribute. The first row
// opens an already open wrapper, which must still call the driver.
const GuardedOperation kGuardedOperations[] = {
    {"openController", "QXCNTDRV_openController", 58, [](cCntDrvWrapper_ex& w) { return w.openController(); }},
    {"getAttributeUTF8", "QXCNTDRV_getAttributeUTF8", 117,
     [](cCntDrvWrapper_ex& w) {
       std::string v;
       w.getAttributeUTF8(kModelName, v);
       return 0;
     }},
    {"getAttributeU32", "QXCNTDRV_getAttributeU32", 131,
     [](cCntDrvWrapper_ex& w) {
       std::uint32_t v = 0;
       return w.getAttributeU32(kControllerKind, v);
     }},
    {"getAttributeI32", "QXCNTDRV_getAttributeI32", 145,
     [](cCntDrvWrapper_ex& w) {
       std::int32_t v = 0;
       return w.getAttributeI32(kControllerKind, v);
     }},
    {"getAttributeDBL", "QXCNTDRV_getAttributeDBL", 159,
     [](cCntDrvWrapper_ex& w) {
       double v = 0;
       return w.getAttributeDBL(kControllerKind, v);
     }},
    {"setAttributeUTF8", "QXCNTDRV_setAttributeUTF8", 173,
     [](cCntDrvWrapper_ex& w) { return w.setAttributeUTF8(kFirmwareVersion, "1.0.0a1"); }},
    {"setAttributeU32", "QXCNTDRV_setAttributeU32", 187,
     [](cCntDrvWrapper_ex& w) { return w.setAttributeU32(kControllerKind, 2); }},
    {"updateFirmware2", "QXCNTDRV_updateFirmware2", 203,
     [](cCntDrvWrapper_ex& w) { return w.updateFirmware2("x", 1, 0); }},
    {"performSelfTest", "QXCNTDRV_performSelfTest", 215, [](cCntDrvWrapper_ex& w) { return w.performSelfTest(0); }},
};

TEST_F(WrapperTest, NegativeDriverStatusIsRaisedWithTheOperationsLine) {
  for (const GuardedOperation& op : kGuardedOperations) {
    SCOPED_TRACE(op.name);
    // Drops the fault of the previous row, so that only the operation under test fails.
    qxsim_clearFaults();
    qxsim_setFunctionFault(op.driverFunction, -26934, 0);
    try {
      op.call(*wrapper_);
      ADD_FAILURE() << "no exception";
    } catch (const qxerr::Exception& e) {
      EXPECT_EQ(e.Code(), -26934);
      EXPECT_STREQ(e.Payload(), MacroStatusPayload(op.line).c_str());
    }
  }
}

TEST_F(WrapperTest, PositiveDriverStatusIsReturned) {
  for (const GuardedOperation& op : kGuardedOperations) {
    // Its table entry returns a fixed 0 because the method has no result, so it could not match
    // the 1 expected below.
    if (std::string(op.name) == "getAttributeUTF8") continue;  // returns nothing
    SCOPED_TRACE(op.name);
    qxsim_clearFaults();
    qxsim_setFunctionFault(op.driverFunction, 1, 0);
    EXPECT_EQ(op.call(*wrapper_), 1);
  }
}

// No fault is injected here: the driver itself rejects an identifier it does not know, and the
// wrapper raises that status like an injected one.
TEST_F(WrapperTest, UnknownAttributeIsRefusedByTheDriver) {
  std::uint32_t value = 0;
  try {
    wrapper_->getAttributeU32(0x2ABCD000, value);
    FAIL() << "no exception";
  } catch (const qxerr::Exception& e) {
    EXPECT_EQ(e.Code(), -26934);
  }
}

TEST_F(WrapperTest, DestructionClosesTheControllerOnce) {
  EXPECT_TRUE(wrapper_->isOpen());
  EXPECT_EQ(qxsim_openControllerCount(), 1u);
  // Runs the destructor now, while the simulator's counters still belong to this test.
  wrapper_.reset();
  EXPECT_EQ(qxsim_openControllerCount(), 0u);
  EXPECT_EQ(qxsim_callCount("QXCNTDRV_closeController"), 1u);
}

TEST_F(WrapperTest, FailedCloseIsIgnoredAndForgetsTheHandle) {
  // The close is attempted once. Even though it fails, the wrapper must drop the handle, otherwise
  // the destructor would close it again and the count below would be 2.
  qxsim_setFunctionFault("QXCNTDRV_closeController", -26937, 0);
  wrapper_->closeController();
  EXPECT_FALSE(wrapper_->isOpen());
  wrapper_.reset();
  EXPECT_EQ(qxsim_callCount("QXCNTDRV_closeController"), 1u);
}

// Kept apart from WrapperTest, whose SetUp opens a controller and would leave a call in the log.
class UnopenedWrapperTest : public qxtest::SimulatedDriverTest {};

TEST_F(UnopenedWrapperTest, WrapperNeverOpenedMakesNoDriverCall) {
  {
    cCntDrvWrapper_ex wrapper;
    EXPECT_FALSE(wrapper.isOpen());
    wrapper.closeController();
  }
  // The inner scope has ended, so the empty log also covers the destructor.
  EXPECT_EQ(qxsim_callLogSize(), 0u);
}

}  // namespace
