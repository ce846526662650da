// The controller item's identity and its operations other than publication.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "hostapi/HostTypes.h"
#include "tests/driver/SimulatedDriver.h"
#include "tests/expert/device/DeviceTestSupport.h"
#include "tests/support/BagValue.h"

namespace {

using devicetest::BagOf;
using devicetest::Capture;
using devicetest::Raised;
using qxtest::ReadValue;
using qxtest::TagsOf;

// A list counts as current only through its first element: 0x1C00F000 stands here, while
// 0x1C00F001 is among the tags that must answer 0.
constexpr std::uint32_t kCurrentTags[] = {
    0x01001000, 0x01002000, 0x01003000, 0x01004000, 0x01005000, 0x01006000, 0x01007000, 0x01008000,
    0x0101C000, 0x0101D000, 0x01022000, 0x0102A000, 0x0102E000, 0x0102F000, 0x01038000, 0x01039000,
    0x0103A000, 0x0103C000, 0x0103D000, 0x0104A000, 0x0104B000, 0x0104C000, 0x01064000, 0x01065000,
    0x01075000, 0x01086000, 0x01089000, 0x1C000000, 0x1C001000, 0x1C002000, 0x1C00A000, 0x1C00B000,
    0x1C00C000, 0x1C00D000, 0x1C00E000, 0x1C00F000, 0x1C014000, 0x1C015000, 0x1C016000, 0x1C017000,
};

// Published but not answered as current, list elements, and tags never written.
constexpr std::uint32_t kOtherTags[] = {
    0x01024000, 0x01037000, 0x01066000, 0x01067000, 0x0104D000, 0x0101D001, 0x0102E001,
    0x1C00F001, 0x1C017001, 0x00000000, 0x01000000, 0x1C018000, 0xFFFFFFFF,
};

class ControllerOperationsTest : public devicetest::DeviceTest {};

// The item is never refreshed here, so the answers cannot depend on what its bag holds.
TEST_F(ControllerOperationsTest, AttributeStateIsOneExactlyForTheCurrentTags) {
  hostkit::Item& item = CreateItem();
  for (std::uint32_t tag : kCurrentTags) EXPECT_EQ(item.GetAttributeState(tag), 1u) << std::hex << tag;
  for (std::uint32_t tag : kOtherTags) EXPECT_EQ(item.GetAttributeState(tag), 0u) << std::hex << tag;
}

// The name has to show up in two places: GetName answers it at once, the bag under 0x0101D000 only
// after a refresh.
TEST_F(ControllerOperationsTest, NameIsTheOneTheItemWasCreatedWith) {
  hostkit::Item& item = CreateItem("X");
  EXPECT_EQ(item.GetName(), "X");
  item.UpdateProperties();
  EXPECT_EQ(ReadValue(BagOf(item).get(), 0x0101D000)->text, L"X");
}

TEST_F(ControllerOperationsTest, BagIsEmptyUntilTheFirstRefresh) {
  hostkit::Item& item = CreateItem();
  EXPECT_TRUE(TagsOf(BagOf(item).get()).empty());
  EXPECT_EQ(qxsim_callCount("QXCNTDRV_getAttributeUTF8"), 0u) << "construction reads nothing";
}

// The first copy is changed after the second was taken, so a shared bag would show the changes
// there. The third copy is taken afterwards and proves that the item's own values did not change
// either.
TEST_F(ControllerOperationsTest, EveryPropertyBagIsAnIndependentCopy) {
  hostkit::Item& item = CreateItem();
  item.UpdateProperties();
  const ComPtr<ItqSysPropertyBag4> first = BagOf(item);
  const ComPtr<ItqSysPropertyBag4> second = BagOf(item);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  ASSERT_EQ(first->SetInt(0x01064000, 99), S_OK);
  ASSERT_EQ(first->RemoveProperty(0x01004000), S_OK);
  EXPECT_EQ(ReadValue(second.get(), 0x01064000)->text, L"1");
  EXPECT_EQ(second->Exists(0x01004000), S_OK);
  const ComPtr<ItqSysPropertyBag4> third = BagOf(item);
  EXPECT_EQ(ReadValue(third.get(), 0x01064000)->text, L"1");
  EXPECT_EQ(third->Exists(0x01004000), S_OK);
}

TEST_F(ControllerOperationsTest, InvalidateAndUpdateAttributesChangeNothing) {
  hostkit::Item& item = CreateItem();
  item.UpdateProperties();
  // The position is taken after the refresh, so that the refresh's own driver calls do not count
  // against the two operations below.
  const std::uint64_t calls = qxsim_callLogSize();
  item.Invalidate();
  EXPECT_FALSE(item.UpdateAttributes({}));
  // Even tags that every refresh reads again, such as 0x0102E000, cause no driver call here.
  // UpdateAttributes answers false for them just as for an empty list.
  EXPECT_FALSE(item.UpdateAttributes({0x0102E000, 0x1C017000}));
  EXPECT_EQ(qxsim_callLogSize(), calls);
  EXPECT_EQ(ReadValue(BagOf(item).get(), 0x0102E000)->text, L"47");
}

TEST_F(ControllerOperationsTest, SelfTestPassesTheModeAndLeavesTheResultAlone) {
  hostkit::Item& item = CreateItem();
  // The text is a marker: if SelfTest cleared or filled the string, the comparison below would
  // notice.
  std::string result = "as passed";
  item.SelfTest(0x00012345, result);
  EXPECT_EQ(result, "as passed");
  const auto calls = qxtest::SimulatorCallsTo("QXCNTDRV_performSelfTest");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].value, 0x00012345u);
}

TEST_F(ControllerOperationsTest, SelfTestFailureRaisesTheDriverStatus) {
  hostkit::Item& item = CreateItem();
  // The driver's own status must arrive unchanged as the exception's code, and the result string
  // must stay empty.
  qxsim_setSelfTestResult(-26940);
  std::string result;
  const Raised failed = Capture([&] { item.SelfTest(0, result); });
  EXPECT_EQ(failed.kind, Raised::Kind::Status);
  EXPECT_EQ(failed.code, -26940);
  EXPECT_TRUE(result.empty());
}

TEST_F(ControllerOperationsTest, UnsupportedOperationsRaiseTheirErrorsFromTheItem) {
  hostkit::Item& item = CreateItem();
  const std::uint64_t calls = qxsim_callLogSize();
  std::string text;
  bool flag = false;
  struct Case {
    const char* name;
    // The lambdas capture item, text and flag by reference, so these have to outlive the table.
    std::function<void()> call;
    Raised::Kind kind;
    std::int32_t code;
    const char* errorConstant;  // null: none
  };
  // The constant is expected as the expression's text, not as its value: (-26930-4) gives the
  // -26934 in the code column. The rows with E_NOTIMPL expect no constant, so the check for it is
  // passed over.
  const Case kCases[] = {
      {"DiagnosticRequest1", [&] { item.DiagnosticRequest1(7); }, Raised::Kind::Status, -26934, "(-26930-4)"},
      {"DiagnosticRequest3", [&] { item.DiagnosticRequest3(text); }, Raised::Kind::Status, -26934, "(-26930-4)"},
      {"FirmwareRequest3", [&] { item.FirmwareRequest3("a", true, "b", flag); }, Raised::Kind::HResult, E_NOTIMPL,
       nullptr},
      {"FirmwareRequest4", [&] { item.FirmwareRequest4("a"); }, Raised::Kind::HResult, E_NOTIMPL, nullptr},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    const Raised raised = Capture(row.call);
    EXPECT_EQ(raised.kind, row.kind);
    EXPECT_EQ(raised.code, row.code);
    EXPECT_NE(raised.payload.find("\"file\":\"source/cControllerDevice\""), std::string::npos) << raised.payload;
    if (row.errorConstant != nullptr) {
      EXPECT_NE(raised.payload.find(std::string("\"error_constant\":\"") + row.errorConstant + "\""), std::string::npos)
          << raised.payload;
    }
  }
  EXPECT_EQ(qxsim_callLogSize(), calls) << "none of them reaches the driver";
}

TEST_F(ControllerOperationsTest, FreshItemReportsIdleFirmwareUpdate) {
  hostkit::Item& item = CreateItem();
  // The three outputs start with values that differ from the expected ones. An untouched 0 or
  // "previous" would therefore fail, which proves that the call writes all three, the empty text
  // included.
  std::uint32_t state = 0;
  std::uint32_t progress = 0;
  std::string text = "previous";
  item.GetFirmwareUpdateStatus(state, progress, text);
  EXPECT_EQ(state, 2u);
  EXPECT_EQ(progress, 0xFFFFFFFFu);
  EXPECT_EQ(text, "");
}

TEST_F(ControllerOperationsTest, ReleasingTheLastHandleClosesTheController) {
  hostkit::Item& item = CreateItem();
  item.UpdateProperties();
  EXPECT_EQ(qxsim_openControllerCount(), 1u);
  // The item reference is not used after this line, because handle_ was what kept the item alive.
  handle_.reset();
  EXPECT_EQ(qxsim_openControllerCount(), 0u);
  EXPECT_EQ(qxsim_callCount("QXCNTDRV_closeController"), 1u);
}

}  // namespace
