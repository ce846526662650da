// What the controller item publishes, read back as the host reads it.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "hostapi/HostTypes.h"
#include "includes/hostkit/propbag/PublishedProperties.h"
#include "tests/expert/device/DeviceTestSupport.h"
#include "tests/support/BagValue.h"

namespace {

using devicetest::AttributeReadsSince;
using devicetest::BagOf;
using devicetest::Capture;
using devicetest::Raised;
using qxtest::ReadValue;
using qxtest::TagsOf;

constexpr ULONG kBool = kPropTypeBool;
constexpr ULONG kInt = kPropTypeInt;
constexpr ULONG kUInt = kPropTypeUInt;
constexpr ULONG kDouble = kPropTypeDouble;
constexpr ULONG kGuid = kPropTypeGuid;
constexpr ULONG kString = kPropTypeString;

// A controller unlike the simulator's built-in one, so every published value that
// comes from the driver traces to this file.
constexpr char kControllerIni[] = R"([text]
0x10000100 = "QX C-7400"
0x10000200 = SN-7400-0815
0x10000300 = "C-7400 rev. D"
0x10000400 = 22.1.3f9
0x10006400 = "QX IO-4"
0x10006500 = 2.0.7
0x1000CC00 = /dev/nvme0n1
0x1000CD00 = NVMe
0x1000CE00 = QXN512
0x1000CF00 = Boot
0x1000CC01 = /dev/sdc
0x1000CD01 = USB
0x1000CE01 = QXU32G
0x1000CF01 = Exchange

[u32]
0x20000500 = 1
0x20006600 = 4
0x20013100 = 58
0x20044C00 = 2
0x2001F400 = 2
0x20051400 = 5
0x2000CB00 = 2
0x2000D000 = 1000
0x2000D001 = 2000
0x2000C800 = 3000
0x2000C900 = 1200
0x2000CA00 = 1800
)";

// One expected property. The value is the text ReadValue renders, so NaN, which is unequal to
// itself as a double, can be checked as nan. The low twelve bits of a tag are the position in a
// list: 0x1C00B000 is the first record's entry and 0x1C00B001 the second's.
struct Expected {
  ULONG tag;
  ULONG type;
  const wchar_t* value;
};

// Everything an item publishes for that controller, in tag order.
constexpr Expected kConfiguredController[] = {
    {0x01001000, kBool, L"true"},
    {0x01002000, kUInt, L"0"},
    {0x01003000, kUInt, L"0"},
    {0x01004000, kString, L"Qxonic"},
    {0x01005000, kUInt, L"0"},
    {0x01006000, kString, L"QX C-7400"},
    {0x01007000, kString, L"SN-7400-0815"},
    {0x01008000, kBool, L"true"},
    {0x0101C000, kInt, L"1"},
    {0x0101D000, kString, L"275aa763-ed7c-4e55-8df9-89dab3868dd6"},
    {0x01022000, kGuid, L"{62D12178-F446-44B6-8100-2EC8A1E93861}"},
    {0x01024000, kInt, L"1"},
    {0x0102A000, kInt, L"-500"},
    {0x0102E000, kDouble, L"58"},
    {0x0102F000, kString, L"22.1.3f9"},
    {0x01037000, kUInt, L"1376261"},
    {0x01038000, kBool, L"true"},
    {0x01039000, kInt, L"1"},
    {0x0103A000, kUInt, L"4"},
    {0x0103C000, kString, L""},
    {0x0103D000, kString, L""},
    {0x0104A000, kBool, L"true"},
    {0x0104B000, kString, L"*.bin"},
    {0x0104C000, kInt, L"0"},
    {0x01064000, kInt, L"1"},
    {0x01065000, kString, L"CPU Temp"},
    {0x01066000, kDouble, L"nan"},
    {0x01067000, kDouble, L"nan"},
    {0x01075000, kString, L"C-7400 rev. D"},
    {0x01086000, kUInt, L"1"},
    {0x01089000, kInt, L"3"},
    {0x1C000000, kString, L"QX IO-4"},
    {0x1C001000, kString, L"2.0.7"},
    {0x1C002000, kString, L"4"},
    {0x1C00A000, kUInt, L"2"},
    {0x1C00B000, kString, L"Boot"},
    {0x1C00B001, kString, L"Exchange"},
    {0x1C00C000, kString, L"/dev/nvme0n1"},
    {0x1C00C001, kString, L"/dev/sdc"},
    {0x1C00D000, kString, L"NVMe"},
    {0x1C00D001, kString, L"USB"},
    {0x1C00E000, kString, L"QXN512"},
    {0x1C00E001, kString, L"QXU32G"},
    {0x1C00F000, kDouble, L"1024000"},
    {0x1C00F001, kDouble, L"2048000"},
    {0x1C014000, kUInt, L"3000"},
    {0x1C015000, kUInt, L"1200"},
    {0x1C016000, kUInt, L"1800"},
    {0x1C017000, kUInt, L"5"},
};

// The driver reads of a first refresh, in order: sensor probe and reading, the
// controller state, then the static properties.
const std::vector<std::uint32_t> kFirstRefreshReads = {
    0x20013100, 0x20013100, 0x20044C00, 0x20051400,  // sensors, controller state
    0x10000200, 0x10000300, 0x10000400, 0x2001F400, 0x10000100, 0x10006400, 0x10006500, 0x20006600,  // optional trio
    0x2000CB00, 0x1000CC00, 0x1000CD00, 0x1000CF00, 0x1000CE00, 0x2000D000, 0x1000CC01, 0x1000CD01,
    0x1000CF01, 0x1000CE01, 0x2000D001, 0x2000C900, 0x2000CA00, 0x2000C800,  // record totals
};
const std::vector<std::uint32_t> kLaterRefreshReads = {0x20013100, 0x20013100, 0x20044C00, 0x20051400};

// Compares type and text separately, so a right number published under the wrong type still fails.
// A missing tag ends this helper alone: ASSERT returns from the function it stands in, and the
// calling test goes on with its next row.
void ExpectPublished(ItqSysPropertyBag* bag, const Expected& row) {
  SCOPED_TRACE(testing::Message() << "tag 0x" << std::hex << row.tag);
  const auto value = ReadValue(bag, row.tag);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->type, row.type);
  EXPECT_EQ(value->text, row.value);
}

// Keeps the table's order, which has to match the order TagsOf returns. A new row put out of tag
// order fails the first-refresh test even when its value is right.
std::vector<ULONG> TagsOfTable() {
  std::vector<ULONG> tags;
  for (const Expected& row : kConfiguredController) tags.push_back(row.tag);
  return tags;
}

class ControllerPropertiesTest : public devicetest::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_EQ(LoadConfiguration(folder_.Write("controller.ini", kControllerIni)), 0);
  }

  qxtest::TempDir folder_;
};

TEST_F(ControllerPropertiesTest, FirstRefreshPublishesEveryPropertyWithItsTagTypeAndValue) {
  hostkit::Item& item = CreateItem();
  item.UpdateProperties();
  const ComPtr<ItqSysPropertyBag4> bag = BagOf(item);
  for (const Expected& row : kConfiguredController) ExpectPublished(bag.get(), row);
  // The rows show that what is expected is there, the tag list that nothing else is. A surplus tag
  // would pass the row checks unnoticed.
  EXPECT_EQ(TagsOf(bag.get()), TagsOfTable()) << "no property more, none less";
}

// The one table of published properties, against what the item really publishes:
// every published tag has its row with the bag's type and shape, every row is
// published, and no two rows share a name, which the tools look properties up by.
TEST_F(ControllerPropertiesTest, TheTableOfPublishedPropertiesHasEveryPublishedTagWithItsTypeAndShape) {
  // Tags with the list position cleared. 0x1C00B001 and 0x1C00B000 both give 0x1C00B000, so the 49
  // rows of the table come down to 44 bases.
  std::set<ULONG> bases;
  for (const Expected& row : kConfiguredController) {
    SCOPED_TRACE(testing::Message() << "tag 0x" << std::hex << row.tag);
    const ULONG base = row.tag & ~ULONG{0xFFF};
    bases.insert(base);
    const hostkit::PublishedProperty* published = hostkit::FindPublishedProperty(base);
    ASSERT_NE(published, nullptr);
    EXPECT_EQ(published->type, row.type) << published->constant;
    // Only a position above zero proves a list. Position zero looks the same for a single value
    // and for a list's first element, so a row such as 0x1C00B000 says nothing about the shape.
    if (row.tag != base) {
      EXPECT_EQ(published->shape, hostkit::TagShape::List) << published->constant;
    }
  }
  std::set<std::string> names;
  // The other direction: a property newly described in the published table also needs a row in
  // kConfiguredController, or it fails here.
  for (const hostkit::PublishedProperty& published : hostkit::kPublishedProperties) {
    EXPECT_EQ(bases.count(published.tag), 1u) << published.constant << " is not published";
    EXPECT_TRUE(names.insert(published.name).second) << published.name << " names two tags";
  }
  // Catches two rows with the same tag under different names: each passes the checks above, but
  // together they make more names than bases.
  EXPECT_EQ(names.size(), bases.size());
}

TEST_F(ControllerPropertiesTest, FirstRefreshReadsEachAttributeOnceInPublicationOrder) {
  hostkit::Item& item = CreateItem();
  // Taken after the item exists, so driver calls made while creating it are not counted. Comparing
  // whole vectors pins the order as well as the number of reads.
  const std::uint64_t start = qxsim_callLogSize();
  item.UpdateProperties();
  EXPECT_EQ(AttributeReadsSince(start), kFirstRefreshReads);
}

TEST_F(ControllerPropertiesTest, LaterRefreshesReadOnlyTheSensorsAndTheControllerState) {
  hostkit::Item& item = CreateItem();
  item.UpdateProperties();
  ASSERT_EQ(qxsim_setU32(0x20013100, 52), 0);
  ASSERT_EQ(qxsim_setU32(0x20051400, 3), 0);
  // The driver now has another model name. It must not reach the bag, because the model belongs to
  // the static properties, which the first refresh has already written.
  ASSERT_EQ(qxsim_setText(0x10000100, "QX C-9999"), 0);
  for (int refresh = 0; refresh < 2; ++refresh) {
    const std::uint64_t start = qxsim_callLogSize();
    item.UpdateProperties();
    EXPECT_EQ(AttributeReadsSince(start), kLaterRefreshReads);
  }
  const ComPtr<ItqSysPropertyBag4> bag = BagOf(item);
  ExpectPublished(bag.get(), {0x0102E000, kDouble, L"52"});
  ExpectPublished(bag.get(), {0x1C017000, kUInt, L"3"});
  ExpectPublished(bag.get(), {0x01006000, kString, L"QX C-7400"});
}

TEST_F(ControllerPropertiesTest, FailedStaticReadLeavesThePublicationToBeRepeated) {
  hostkit::Item& item = CreateItem();
  // The fault hits the first read of 0x10006400, in the middle of the static reads: the model name
  // 0x10000100 comes before it, the record count 0x2000CB00 after it. The following refresh reads
  // the attribute without failing.
  ASSERT_EQ(qxsim_setAttributeFault(0x10006400, -26934, 1), 0);
  const Raised failed = Capture([&] { item.UpdateProperties(); });
  // The driver's own status comes through unchanged here, unlike failures of the sensor reading
  // and the controller state, which reach the caller as -52003.
  EXPECT_EQ(failed.kind, Raised::Kind::Status);
  EXPECT_EQ(failed.code, -26934);
  {
    const ComPtr<ItqSysPropertyBag4> partial = BagOf(item);
    EXPECT_EQ(partial->Exists(0x01006000), S_OK) << "values written before the failure stay";
    EXPECT_NE(partial->Exists(0x1C000000), S_OK);
  }

  const std::uint64_t start = qxsim_callLogSize();
  item.UpdateProperties();
  // The second refresh begins the static reads again from 0x10000200 instead of resuming at the
  // failed one. They count as published only once the whole group has been written.
  EXPECT_EQ(AttributeReadsSince(start), kFirstRefreshReads);
  const ComPtr<ItqSysPropertyBag4> bag = BagOf(item);
  for (const Expected& row : kConfiguredController) ExpectPublished(bag.get(), row);
}

TEST_F(ControllerPropertiesTest, FirmwareFileGroupFollowsTheControllersAnswer) {
  struct Case {
    const char* name;
    std::uint32_t supported;
    const wchar_t* flag;
  };
  // 0x80000000 is nonzero with its lowest bit clear, so a check of that bit alone, or for equality
  // with 1, would fail on it.
  constexpr Case kCases[] = {{"none", 0, L"false"}, {"one", 1, L"true"}, {"any other", 0x80000000u, L"true"}};
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    // Drops the previous row's item. A kept item would have its static properties published
    // already and would not read 0x2001F400 again, so the new answer would go unnoticed.
    handle_.reset();
    ASSERT_EQ(qxsim_setU32(0x2001F400, row.supported), 0);
    hostkit::Item& item = CreateItem();
    item.UpdateProperties();
    const ComPtr<ItqSysPropertyBag4> bag = BagOf(item);
    ExpectPublished(bag.get(), {0x0104A000, kBool, row.flag});
    if (row.supported == 0) {
      EXPECT_NE(bag->Exists(0x0104B000), S_OK);
      EXPECT_NE(bag->Exists(0x0104C000), S_OK);
    } else {
      ExpectPublished(bag.get(), {0x0104B000, kString, L"*.bin"});
      ExpectPublished(bag.get(), {0x0104C000, kInt, L"0"});
    }
    EXPECT_NE(bag->Exists(0x0104D000), S_OK);
  }
}

TEST_F(ControllerPropertiesTest, OptionalTrioIsPublishedOnlyWhenBothTextsAreGiven) {
  struct Case {
    const char* a;
    const char* b;
    std::uint32_t c;
    const wchar_t* number;  // null: none of the three is written
  };
  // The first four rows each spoil one text, as an empty string or as Not Applicable, and the
  // number is then dropped too. The last two check the number's text: no digit grouping in
  // 1234567, and 0xFFFFFFFF as unsigned 4294967295, not -1.
  constexpr Case kCases[] = {
      {"X", "Not Applicable", 1, nullptr},
      {"Not Applicable", "Y", 1, nullptr},
      {"", "Y", 1, nullptr},
      {"X", "", 1, nullptr},
      {"X", "Y", 1234567, L"1234567"},
      {"X", "Y", 0xFFFFFFFFu, L"4294967295"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(testing::Message() << "A='" << row.a << "' B='" << row.b << "'");
    handle_.reset();
    ASSERT_EQ(qxsim_setText(0x10006400, row.a), 0);
    ASSERT_EQ(qxsim_setText(0x10006500, row.b), 0);
    ASSERT_EQ(qxsim_setU32(0x20006600, row.c), 0);
    hostkit::Item& item = CreateItem();
    item.UpdateProperties();
    const ComPtr<ItqSysPropertyBag4> bag = BagOf(item);
    if (row.number == nullptr) {
      for (ULONG tag : {0x1C000000u, 0x1C001000u, 0x1C002000u}) EXPECT_NE(bag->Exists(tag), S_OK) << std::hex << tag;
      continue;
    }
    ExpectPublished(bag.get(), {0x1C000000, kString, L"X"});
    ExpectPublished(bag.get(), {0x1C001000, kString, L"Y"});
    ExpectPublished(bag.get(), {0x1C002000, kString, row.number});
  }
}

TEST_F(ControllerPropertiesTest, NoRecordsPublishesTheCountAloneAndNoTotals) {
  // The configuration still holds texts, sizes and totals for two records; with a count of 0 none
  // of them may be read or published.
  ASSERT_EQ(qxsim_setU32(0x2000CB00, 0), 0);
  hostkit::Item& item = CreateItem();
  const std::uint64_t start = qxsim_callLogSize();
  item.UpdateProperties();
  const ComPtr<ItqSysPropertyBag4> bag = BagOf(item);
  ExpectPublished(bag.get(), {0x1C00A000, kUInt, L"0"});
  for (ULONG tag :
       {0x1C00B000u, 0x1C00C000u, 0x1C00D000u, 0x1C00E000u, 0x1C00F000u, 0x1C014000u, 0x1C015000u, 0x1C016000u})
    EXPECT_NE(bag->Exists(tag), S_OK) << std::hex << tag;
  const std::vector<std::uint32_t> reads = AttributeReadsSince(start);
  EXPECT_EQ(reads.back(), 0x2000CB00u) << "the count is the last read";
}

TEST_F(ControllerPropertiesTest, RecordSizesAreKibibytesPublishedAsBytes) {
  ASSERT_EQ(qxsim_setU32(0x2000D000, 8), 0);
  ASSERT_EQ(qxsim_setU32(0x2000D001, 4), 0);
  hostkit::Item& item = CreateItem();
  item.UpdateProperties();
  const ComPtr<ItqSysPropertyBag4> bag = BagOf(item);
  // 8 times 1024 is 8192. As a double the product also fits for the largest 32-bit size, where a
  // 32-bit integer would overflow.
  ExpectPublished(bag.get(), {0x1C00F000, kDouble, L"8192"});
  ExpectPublished(bag.get(), {0x1C00F001, kDouble, L"4096"});
  EXPECT_NE(bag->Exists(0x1C00F002), S_OK);
}

TEST_F(ControllerPropertiesTest, RecordCountBeyondWhatCanBePublishedIsRefusedBeforeAnyRecordIsRead) {
  // 5000 records would need position 4999, which is 0x1387, while the low twelve bits of a tag
  // reach just 0xFFF. Added to 0x1C00F000 it would land at 0x1C010387, outside the list's own
  // tags.
  ASSERT_EQ(qxsim_setU32(0x2000CB00, 5000), 0);
  hostkit::Item& item = CreateItem();
  const std::uint64_t start = qxsim_callLogSize();
  const Raised failed = Capture([&] { item.UpdateProperties(); });
  EXPECT_EQ(failed.kind, Raised::Kind::HResult);
  EXPECT_EQ(failed.code, E_FAIL);
  const std::vector<std::uint32_t> reads = AttributeReadsSince(start);
  ASSERT_FALSE(reads.empty());
  EXPECT_EQ(reads.back(), 0x2000CB00u) << "no record read after the count";
  const ComPtr<ItqSysPropertyBag4> bag = BagOf(item);
  // The count itself is absent too: the limit is checked before the count is written.
  EXPECT_NE(bag->Exists(0x1C00A000), S_OK);
}

TEST_F(ControllerPropertiesTest, LargestPublishableRecordCountIsPublishedInFull) {
  constexpr std::uint32_t kCount = 4095;
  ASSERT_EQ(qxsim_setU32(0x2000CB00, kCount), 0);
  // The text bases lie 0x100 apart, so from record 256 on their ranges overlap: 0x1000CC00 + 256
  // is already 0x1000CD00. Giving all of them the same text keeps the overlap from mattering. The
  // sizes have a range to themselves and take the record number, which tells one record from
  // another.
  for (std::uint32_t i = 0; i < kCount; ++i) {
    for (std::uint32_t base : {0x1000CC00u, 0x1000CD00u, 0x1000CE00u, 0x1000CF00u})
      ASSERT_EQ(qxsim_setText(base + i, "r"), 0);
    ASSERT_EQ(qxsim_setU32(0x2000D000 + i, i), 0);
  }
  hostkit::Item& item = CreateItem();
  item.UpdateProperties();
  const ComPtr<ItqSysPropertyBag4> bag = BagOf(item);
  ExpectPublished(bag.get(), {0x1C00A000, kUInt, L"4095"});
  // The last record has position 4094, or 0xFFE, so its tag is 0x1C00FFFE and its size 4094 * 1024
  // = 4192256 bytes.
  ExpectPublished(bag.get(), {0x1C00F000 + kCount - 1, kDouble, L"4192256"});
  ExpectPublished(bag.get(), {0x1C00B000 + kCount - 1, kString, L"r"});
}

TEST_F(ControllerPropertiesTest, SensorStateFollowsTheSensorStatus) {
  struct Case {
    std::uint32_t status;
    const wchar_t* state;
  };
  constexpr Case kCases[] = {{1, L"0"}, {2, L"3"}, {0, L"-1"}, {3, L"-1"}, {5, L"-1"}, {0xFFFFFFFFu, L"-1"}};
  ASSERT_EQ(qxsim_setU32(0x20013100, 45), 0);
  hostkit::Item& item = CreateItem();
  // One item serves all rows, because sensor values are read again on each refresh, unlike the
  // static ones. The temperature must stay published whatever the status says.
  for (const Case& row : kCases) {
    SCOPED_TRACE(testing::Message() << "status " << row.status);
    ASSERT_EQ(qxsim_setU32(0x20044C00, row.status), 0);
    item.UpdateProperties();
    const ComPtr<ItqSysPropertyBag4> bag = BagOf(item);
    ExpectPublished(bag.get(), {0x01089000, kInt, row.state});
    ExpectPublished(bag.get(), {0x0102E000, kDouble, L"45"});
  }
}

TEST_F(ControllerPropertiesTest, SensorThatFailsItsProbeIsLeftOutAndTheRefreshGoesOn) {
  // Fails the probe, the first of the sensor's two reads, which is taken as the sensor being
  // absent: 0x01064000 drops from 1 to 0, the sensor's tags are not written and no exception is
  // raised.
  ASSERT_EQ(qxsim_setAttributeFault(0x20013100, -26934, 0), 0);
  hostkit::Item& item = CreateItem();
  item.UpdateProperties();
  const ComPtr<ItqSysPropertyBag4> bag = BagOf(item);
  ExpectPublished(bag.get(), {0x01064000, kInt, L"0"});
  for (ULONG tag : {0x01065000u, 0x0102E000u, 0x01066000u, 0x01067000u, 0x01089000u})
    EXPECT_NE(bag->Exists(tag), S_OK) << std::hex << tag;
  ExpectPublished(bag.get(), {0x01006000, kString, L"QX C-7400"});
}

TEST_F(ControllerPropertiesTest, FailingReadsAfterTheProbeBecomeSoftwareFaults) {
  struct Case {
    const char* name;
    std::uint32_t attribute;
    std::uint32_t nth;
  };
  // The last column picks which read of the attribute fails. 2 lets the probe succeed and breaks
  // the reading behind it; the status and the controller state are read once per refresh, so 1
  // hits them.
  constexpr Case kCases[] = {
      {"sensor reading after its probe", 0x20013100, 2},
      {"sensor status", 0x20044C00, 1},
      {"controller state", 0x20051400, 1},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    handle_.reset();
    qxsim_clearFaults();
    hostkit::Item& item = CreateItem();
    ASSERT_EQ(qxsim_setAttributeFault(row.attribute, -26937, row.nth), 0);
    const Raised failed = Capture([&] { item.UpdateProperties(); });
    EXPECT_EQ(failed.kind, Raised::Kind::Status);
    // The driver's -26937 is replaced by one status for all three rows, and the payload names the
    // source file that raised it.
    EXPECT_EQ(failed.code, -52003);
    EXPECT_NE(failed.payload.find("\"error_constant\":\"nOSKITS100::tStatus::kSoftwareFault\""), std::string::npos)
        << failed.payload;
    EXPECT_NE(failed.payload.find("\"file\":\"source/cControllerDevice\""), std::string::npos) << failed.payload;
  }
}

}  // namespace
