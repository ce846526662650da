// The checked, typed bag access the controller item publishes through.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>

#include "includes/hostkit/HResultException.h"
#include "includes/hostkit/propbag/CompositePropertyBagAccessor2.h"
#include "includes/hostkit/propbag/ControllerPropertyBagAccessor.h"
#include "includes/hostkit/propbag/PropertyBagLock.h"
#include "includes/hostkit/propbag/SystemAPIPropertyBagAccessor.h"
#include "propertybag/CtqDynamicPropertyBag.h"
#include "qx/util/BStr.h"

namespace {

using Accessor = hostkit::CompositePropertyBagAccessor2<hostkit::SystemAPIPropertyBagAccessor,
                                                        hostkit::ControllerPropertyBagAccessor>;

ComPtr<ItqSysPropertyBag4> NewBag() {
  CtqDynamicPropertyBagObject* raw = nullptr;
  EXPECT_EQ(CtqDynamicPropertyBagObject::CreateInstance(&raw), S_OK);
  // Supplies the reference that Adopt takes over. Without it the smart pointer would later release
  // one that was never counted.
  raw->AddRef();
  return ComPtr<ItqSysPropertyBag4>::Adopt(raw);
}

// The HRESULT and raise-site file of what `operation` raised; S_OK when nothing.
template <class Operation>
std::pair<HRESULT, std::string> Raised(Operation operation) {
  try {
    operation();
  } catch (const hostkit::HResultException& e) {
    // A null payload becomes an empty string, because building a std::string from null is
    // undefined. Exceptions of other types pass through and fail the test.
    return {e.Code(), e.Payload() != nullptr ? e.Payload() : ""};
  }
  return {S_OK, ""};
}

// The quotes are part of the search text, so a longer file name with the same beginning does not
// match.
constexpr const char* kHandleFile = "\"file\":\"includes/hostkit/propbag/PropertyBagHandle\"";

class PropertyBagHandleTest : public ::testing::Test {
 protected:
  // Members are initialized in declaration order, so the bag must stand before the accessor built
  // from it.
  ComPtr<ItqSysPropertyBag4> bag_ = NewBag();
  Accessor accessor_{bag_};
};

TEST_F(PropertyBagHandleTest, BothAccessorsWriteIntoTheOneSharedBag) {
  accessor_.Set(hostkit::SystemAPIPropertyBagAccessor::kSensorCount, 3);
  accessor_.Set(hostkit::ControllerPropertyBagAccessor::kControllerState, 7u);
  EXPECT_EQ(accessor_.Bag(), bag_.get());
  std::int32_t count = 0;
  ULONG state = 0;
  // Read back from the bag by number and not through the accessor, so a wrong tag constant would
  // show up as well.
  EXPECT_EQ(bag_->GetInt(0x01064000, &count), S_OK);
  EXPECT_EQ(bag_->GetUInt(0x1C017000, &state), S_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(state, 7u);
}

TEST_F(PropertyBagHandleTest, EachValueTypeIsStoredWithItsTypeCode) {
  // The C++ type of each tag decides which type code the bag should report. The tags differ, so no
  // value overwrites another.
  constexpr hostkit::PlainTag<bool> kBool{0x7001000};
  constexpr hostkit::PlainTag<std::int32_t> kInt{0x7002000};
  constexpr hostkit::PlainTag<std::uint32_t> kUInt{0x7003000};
  constexpr hostkit::PlainTag<double> kDouble{0x7004000};
  constexpr hostkit::PlainTag<GUID> kGuid{0x7005000};
  constexpr hostkit::PlainTag<std::string> kString{0x7006000};
  accessor_.Set(kBool, true);
  accessor_.Set(kInt, -5);
  accessor_.Set(kUInt, 5u);
  accessor_.Set(kDouble, 2.5);
  accessor_.Set(kGuid, hostapi::ParseGuid("62D12178-F446-44B6-8100-2EC8A1E93861"));
  // Both non-ASCII characters take two bytes in UTF-8, so a conversion that treats bytes as
  // characters would change the text.
  accessor_.Set(kString, std::string("Gr\xC3\xBC\xC3\x9F"));
  const struct {
    ULONG tag;
    ULONG type;
  } kExpected[] = {{kBool.base, kPropTypeBool},     {kInt.base, kPropTypeInt},   {kUInt.base, kPropTypeUInt},
                   {kDouble.base, kPropTypeDouble}, {kGuid.base, kPropTypeGuid}, {kString.base, kPropTypeString}};
  for (const auto& row : kExpected) {
    ULONG type = 0;
    EXPECT_EQ(bag_->GetPropertyType(row.tag, &type), S_OK);
    EXPECT_EQ(type, row.type) << std::hex << row.tag;
  }
  EXPECT_EQ(accessor_.GetString(kString.base), "Gr\xC3\xBC\xC3\x9F") << "UTF-8 in, UTF-8 out";
}

TEST_F(PropertyBagHandleTest, ListIndexAboveTheLastElementIsRefusedBeforeTheBagIsTouched) {
  constexpr hostkit::ListTag<std::int32_t> kList{0x7010000};
  accessor_.Set(kList, 1, 0);
  // The last index allowed is 4094, or 0xFFE, which lands on tag 0x7010FFE. Index 4095 would land
  // on 0x7010FFF and has to be refused.
  accessor_.Set(kList, 2, 4094);
  const auto refused = Raised([&] { accessor_.Set(kList, 3, 4095); });
  EXPECT_EQ(refused.first, E_FAIL);
  // The payload names the handle's source file, which shows that the error was raised there.
  EXPECT_NE(refused.second.find(kHandleFile), std::string::npos) << refused.second;
  EXPECT_EQ(bag_->Exists(0x7010FFF), S_FALSE);
  EXPECT_EQ(bag_->Exists(0x7010FFE), S_OK);
}

TEST_F(PropertyBagHandleTest, PlainTagTakesOnlyIndexZero) {
  constexpr hostkit::PlainTag<std::int32_t> kPlain{0x7020000};
  // These are the first index past zero, the highest a list would take, and one that wraps in 32
  // bits: 0x7020000 + 0xFFFFFFFF gives 0x701FFFF, a tag below the base.
  for (ULONG index : {1u, 4094u, 0xFFFFFFFFu}) {
    EXPECT_EQ(Raised([&] { accessor_.Set(kPlain, 1, index); }).first, E_FAIL) << index;
  }
  EXPECT_EQ(bag_->Exists(0x7020001), S_FALSE);
  accessor_.Set(kPlain, 1, 0);
  EXPECT_EQ(bag_->Exists(0x7020000), S_OK);
}

TEST_F(PropertyBagHandleTest, FailedBagCallsRaiseTheBagsResult) {
  accessor_.Set(hostkit::SystemAPIPropertyBagAccessor::kSensorCount, 1);
  const auto absent = Raised([&] { accessor_.GetString(0x7030000); });
  // Failure HRESULTs are negative, so this accepts whichever error the bag picks for a missing
  // tag.
  EXPECT_LT(absent.first, 0);
  EXPECT_NE(absent.second.find(kHandleFile), std::string::npos) << absent.second;
  // This tag does exist, set as an integer above, so the read fails over its type and not its
  // absence.
  const auto wrongType = Raised([&] { accessor_.GetString(0x01064000); });
  EXPECT_LT(wrongType.first, 0);
}

TEST_F(PropertyBagHandleTest, CloneIsAnIndependentBag) {
  accessor_.Set(hostkit::SystemAPIPropertyBagAccessor::kSensorCount, 1);
  const ComPtr<ItqSysPropertyBag4> copy = accessor_.Clone();
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), bag_.get());
  // The write goes to the copy and the read to the original. Shared storage would make the value
  // below 2 instead of 1.
  ASSERT_EQ(copy->SetInt(0x01064000, 2), S_OK);
  std::int32_t original = 0;
  EXPECT_EQ(bag_->GetInt(0x01064000, &original), S_OK);
  EXPECT_EQ(original, 1);
}

// A batch that ends by an exception must not leave the bag locked for everyone else.
TEST_F(PropertyBagHandleTest, BagLockIsGivenBackWhenTheBatchThrows) {
  // Unwinding destroys the lock object before the exception reaches the check, so the lock must be
  // free once this statement ends.
  EXPECT_THROW(
      {
        const hostkit::PropertyBagLock batch(bag_.get());
        EXPECT_EQ(bag_->SetInt(0x01064000, 2), S_OK);  // the holder still writes through its own lock
        throw std::runtime_error("batch failed");
      },
      std::runtime_error);
  // A second thread is needed because the lock lets its holder write: on this thread the call
  // could succeed even with the lock still held.
  std::thread other([&] {
    EXPECT_EQ(bag_->SetInt(0x01064000, 3), S_OK);  // would wait forever on a lock left held
  });
  other.join();
}

}  // namespace
