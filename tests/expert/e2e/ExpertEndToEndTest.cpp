// The shipped plug-in loaded with dlopen over the simulated driver, checked through
// the host interfaces only.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hostapi/BStr.h"
#include "tests/driver/SimulatedDriver.h"
#include "tests/expert/e2e/PluginSession.h"
#include "tests/support/BagValue.h"

namespace {

using e2e::kItemName;
using qxtest::BagValue;

// Host result codes the tests compare against. The literals are unsigned with the top bit set, and
// the cast turns them into the negative values that mark a failure.
constexpr HRESULT kPropertyNotFound = static_cast<HRESULT>(0x80040371);
constexpr HRESULT kItemNotExist = static_cast<HRESULT>(0x80040375);

// A controller unlike the simulator's defaults, so every driver-read value is traceable.
constexpr char kControllerIni[] = R"([text]
0x10000100 = "QX C-7300"
0x10000200 = SN-0042
0x10000300 = "rev. C"
0x10000400 = 21.9.1f3
0x10006400 = "QX IO-8"
0x10006500 = 1.0.2
0x1000CC00 = /dev/sdb
0x1000CD00 = NVMe
0x1000CE00 = QXN1T
0x1000CF00 = Archive

[u32]
0x20006600 = 8
0x20013100 = 61
0x20044C00 = 2
0x20051400 = 7
0x2000CB00 = 1
0x2000D000 = 1000
0x2000C800 = 900
0x2000C900 = 300
0x2000CA00 = 600
)";

struct ExpectedProperty {
  ULONG tag;
  ULONG type;
  const wchar_t* text;
};

// Every property of that controller's bag, in tag order.
constexpr ExpectedProperty kPublished[] = {
    {0x01001000, kPropTypeBool, L"true"},
    {0x01002000, kPropTypeUInt, L"0"},
    {0x01003000, kPropTypeUInt, L"0"},
    {0x01004000, kPropTypeString, L"Qxonic"},
    {0x01005000, kPropTypeUInt, L"0"},
    {0x01006000, kPropTypeString, L"QX C-7300"},
    {0x01007000, kPropTypeString, L"SN-0042"},
    {0x01008000, kPropTypeBool, L"true"},
    {0x0101C000, kPropTypeInt, L"1"},
    {0x0101D000, kPropTypeString, kItemName},
    {0x01022000, kPropTypeGuid, L"{62D12178-F446-44B6-8100-2EC8A1E93861}"},
    {0x01024000, kPropTypeInt, L"1"},
    {0x0102A000, kPropTypeInt, L"-500"},
    {0x0102E000, kPropTypeDouble, L"61"},
    {0x0102F000, kPropTypeString, L"21.9.1f3"},
    {0x01037000, kPropTypeUInt, L"1376261"},
    {0x01038000, kPropTypeBool, L"true"},
    {0x01039000, kPropTypeInt, L"1"},
    {0x0103A000, kPropTypeUInt, L"4"},
    {0x0103C000, kPropTypeString, L""},
    {0x0103D000, kPropTypeString, L""},
    {0x0104A000, kPropTypeBool, L"true"},
    {0x0104B000, kPropTypeString, L"*.bin"},
    {0x0104C000, kPropTypeInt, L"0"},
    {0x01064000, kPropTypeInt, L"1"},
    {0x01065000, kPropTypeString, L"CPU Temp"},
    {0x01066000, kPropTypeDouble, L"nan"},
    {0x01067000, kPropTypeDouble, L"nan"},
    {0x01075000, kPropTypeString, L"rev. C"},
    {0x01086000, kPropTypeUInt, L"1"},
    {0x01089000, kPropTypeInt, L"3"},
    {0x1C000000, kPropTypeString, L"QX IO-8"},
    {0x1C001000, kPropTypeString, L"1.0.2"},
    {0x1C002000, kPropTypeString, L"8"},
    {0x1C00A000, kPropTypeUInt, L"1"},
    {0x1C00B000, kPropTypeString, L"Archive"},
    {0x1C00C000, kPropTypeString, L"/dev/sdb"},
    {0x1C00D000, kPropTypeString, L"NVMe"},
    {0x1C00E000, kPropTypeString, L"QXN1T"},
    {0x1C00F000, kPropTypeDouble, L"1024000"},
    {0x1C014000, kPropTypeUInt, L"900"},
    {0x1C015000, kPropTypeUInt, L"300"},
    {0x1C016000, kPropTypeUInt, L"600"},
    {0x1C017000, kPropTypeUInt, L"7"},
};

// One logged driver call. Calls that carry no attribute are kept with 0, so they can still be told
// apart by function name.
struct DriverRead {
  std::string function;
  std::uint32_t attribute;
  bool operator==(const DriverRead& other) const { return function == other.function && attribute == other.attribute; }
};

// Copies the whole call log and keeps what was added from position on. All driver calls are
// included, not just attribute reads, so comparing the result with an exact list also shows that
// nothing else was called in between.
std::vector<DriverRead> ReadsSince(std::size_t position) {
  std::vector<DriverRead> reads;
  const std::vector<qxsim_call> log = qxtest::SimulatorCallLog();
  for (std::size_t i = position; i < log.size(); ++i)
    reads.push_back({log[i].function, log[i].has_attribute != 0 ? log[i].attribute : 0u});
  return reads;
}

bool ReadsAttribute(const std::vector<DriverRead>& reads, std::uint32_t attribute) {
  for (const DriverRead& read : reads)
    if (read.attribute == attribute) return true;
  return false;
}

class ExpertEndToEndTest : public qxtest::SimulatedDriverTest {
 protected:
  void SetUp() override {
    SimulatedDriverTest::SetUp();
    ASSERT_EQ(LoadConfiguration(folder_.Write("controller.ini", kControllerIni)), 0);
    session_ = std::make_unique<e2e::PluginSession>();
  }
  void TearDown() override {
    // The plug-in is let go first: its item may hold an open controller, and that connection has
    // to end while the simulated driver is still set up.
    session_.reset();
    SimulatedDriverTest::TearDown();
  }

  // A failed request is expected to leave the bag empty, and a wrong result is recorded without
  // ending the test. Callers that go on to read the bag therefore assert it first.
  ComPtr<ItqSysPropertyBag4> Properties(HRESULT expected = S_OK) {
    ComPtr<ItqSysPropertyBag4> bag;
    EXPECT_EQ(session_->GetItemProperties(kItemName, bag), expected);
    return bag;
  }

  qxtest::TempDir folder_;
  std::unique_ptr<e2e::PluginSession> session_;
};

TEST_F(ExpertEndToEndTest, IdentityAnswersThroughTheInfoInterface) {
  ItqSysExpert* expert = session_->expert();
  GUID id{};
  ASSERT_EQ(expert->GetExpertId(&id), S_OK);
  EXPECT_TRUE(id == hostapi::ParseGuid("57E08BAA-E6F6-4546-A2F3-5193FEF2E1E9"));
  struct Text {
    HRESULT (ItqSysExpertInfo::*method)(BSTR*);
    const wchar_t* expected;
  };
  // The pointers are to members of ItqSysExpertInfo but are called on an ItqSysExpert, which the
  // language allows because the one derives from the other. All three texts come through the same
  // expert pointer, with no separate query for the info interface.
  const Text kTexts[] = {{&ItqSysExpertInfo::GetExpertName, L"QX-CONTROLLER"},
                         {&ItqSysExpertInfo::GetExpertVersion, L"21.8"},
                         {&ItqSysExpertInfo::GetExpertProgrammaticName, L"qx-controller"}};
  for (const Text& t : kTexts) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(t.expected)));
    hostapi::BStrHolder text;
    ASSERT_EQ((expert->*t.method)(text.put()), S_OK);
    EXPECT_EQ(std::wstring(text.get()), t.expected);
  }
}

TEST_F(ExpertEndToEndTest, DiscoveryNamesTheControllerItem) {
  std::vector<std::wstring> names;
  EXPECT_EQ(session_->EnumerateItems(names), S_OK);
  // Comparing the whole vector also fails when discovery names the controller twice.
  EXPECT_EQ(names, std::vector<std::wstring>{kItemName});
}

TEST_F(ExpertEndToEndTest, FirstRequestPublishesEveryPropertyWithTypeAndValue) {
  const ComPtr<ItqSysPropertyBag4> bag = Properties();
  ASSERT_TRUE(bag);
  std::vector<ULONG> expectedTags;
  // This configuration has one record, so each list has only its position 0 tag. The tags are
  // gathered in table order for the exact comparison after the loop, which would show a surplus
  // property.
  for (const ExpectedProperty& p : kPublished) {
    expectedTags.push_back(p.tag);
    SCOPED_TRACE(testing::Message() << std::hex << "tag 0x" << p.tag);
    const std::optional<BagValue> value = qxtest::ReadValue(bag.get(), p.tag);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->type, p.type);
    EXPECT_EQ(value->text, p.text);
  }
  EXPECT_EQ(qxtest::TagsOf(bag.get()), expectedTags) << "no property more, none less";
}

TEST_F(ExpertEndToEndTest, AllItemPropertiesHandsTheCollectorOneBag) {
  e2e::BagCollection collection;
  EXPECT_EQ(session_->expert()->GetAllItemProperties(&collection), S_OK);
  ASSERT_EQ(collection.bags.size(), 1u);
  EXPECT_EQ(qxtest::ReadValue(collection.bags[0].get(), 0x0101D000)->text, kItemName);
}

TEST_F(ExpertEndToEndTest, SecondRequestReadsOnlyTheSensorAndTheControllerState) {
  Properties();
  const std::size_t position = qxsim_callLogSize();
  qxsim_setU32(0x20013100, 75);
  qxsim_setU32(0x20051400, 9);
  qxsim_setText(0x10000200, "SN-changed");

  const ComPtr<ItqSysPropertyBag4> bag = Properties();
  const std::string u32 = "QXCNTDRV_getAttributeU32";
  // The temperature is asked for twice, once as the probe and once as the reading, then the sensor
  // status and the controller state. One call more, of whatever kind, fails the comparison.
  EXPECT_EQ(ReadsSince(position),
            (std::vector<DriverRead>{{u32, 0x20013100}, {u32, 0x20013100}, {u32, 0x20044C00}, {u32, 0x20051400}}));
  ASSERT_TRUE(bag);
  EXPECT_EQ(qxtest::ReadValue(bag.get(), 0x0102E000)->text, L"75");
  EXPECT_EQ(qxtest::ReadValue(bag.get(), 0x1C017000)->text, L"9");
  EXPECT_EQ(qxtest::ReadValue(bag.get(), 0x01007000)->text, L"SN-0042") << "static values are read once";
}

TEST_F(ExpertEndToEndTest, FailedStaticReadMakesTheNextRequestWriteThemAllAgain) {
  // The optional trio comes after the serial number in the static order.
  ASSERT_EQ(qxsim_setAttributeFault(0x10006400, -26938, 1), 0);
  Properties(static_cast<HRESULT>(0x80040387));

  // The failed attempt got as far as writing SN-0042. A different serial number now tells a value
  // written again from one left over.
  qxsim_setText(0x10000200, "SN-second");
  const std::size_t position = qxsim_callLogSize();
  const ComPtr<ItqSysPropertyBag4> bag = Properties();
  ASSERT_TRUE(bag);
  const std::vector<DriverRead> reads = ReadsSince(position);
  // Attributes from before the failure, the failed one, and later ones up to the last total: the
  // static reads start over rather than resume.
  for (const std::uint32_t attribute :
       {0x10000200u, 0x10000300u, 0x10000400u, 0x2001F400u, 0x10000100u, 0x10006400u, 0x2000CB00u, 0x2000C800u}) {
    SCOPED_TRACE(testing::Message() << std::hex << "attribute 0x" << attribute);
    EXPECT_TRUE(ReadsAttribute(reads, attribute));
  }
  EXPECT_EQ(qxtest::ReadValue(bag.get(), 0x01007000)->text, L"SN-second");
  EXPECT_EQ(qxtest::TagsOf(bag.get()).size(), std::size(kPublished));

  const std::size_t third = qxsim_callLogSize();
  Properties();
  EXPECT_FALSE(ReadsAttribute(ReadsSince(third), 0x10000200)) << "published once it succeeded";
}

TEST_F(ExpertEndToEndTest, ControllerKindOutsideOneToFourLeavesNoItem) {
  struct Case {
    std::uint32_t kind;
    HRESULT firstRequest;
  };
  // For kind 5 the first enumeration reports E_NOTIMPL, the second finds an expert without items
  // and gives S_FALSE, and a request by name gives kItemNotExist. Kind 4, the upper end of the
  // range, gives S_OK for all three.
  static constexpr Case kCases[] = {{0, E_NOTIMPL}, {5, E_NOTIMPL}, {4, S_OK}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind);
    ASSERT_EQ(qxsim_setU32(0x20000500, c.kind), 0);
    ASSERT_EQ(session_->expert()->Initialize(), S_OK);  // a new expert discovers again
    std::vector<std::wstring> names;
    // This has to be the first request after Initialize, since the creation error is reported
    // once.
    EXPECT_EQ(session_->EnumerateItems(names), c.firstRequest);
    names.clear();
    EXPECT_EQ(session_->EnumerateItems(names), c.firstRequest == S_OK ? S_OK : S_FALSE)
        << "a failed creation is not retried";
    ComPtr<ItqSysPropertyBag4> bag;
    EXPECT_EQ(session_->GetItemProperties(kItemName, bag), c.firstRequest == S_OK ? S_OK : kItemNotExist);
  }
}

TEST_F(ExpertEndToEndTest, UnknownItemIsReportedAsNotExisting) {
  // Names are compared exactly. The first is the item's name in upper case, so a match that
  // ignored case would find it.
  for (const wchar_t* name : {L"275AA763-ED7C-4E55-8DF9-89DAB3868DD6", L"", L"controller"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
    ComPtr<ItqSysPropertyBag4> bag;
    EXPECT_EQ(session_->GetItemProperties(name, bag), kItemNotExist);
    EXPECT_FALSE(bag);
  }
}

TEST_F(ExpertEndToEndTest, DriverFailuresReachTheHostTranslated) {
  struct Case {
    const char* name;
    std::uint32_t attribute;
    std::int32_t status;
    std::uint32_t nth;
    HRESULT expected;
  };
  constexpr std::uint32_t kSerial = 0x10000200;  // a static read
  // -26938 shows the two paths: on the serial number it keeps its own code, 0x80040387, but on the
  // sensor reading it becomes E_FAIL, because failures of the sensor and the controller state are
  // first turned into one software fault status. -52006 gives kItemNotExist although the item was
  // found, as the status alone decides.
  static constexpr Case kCases[] = {
      {"feature missing", kSerial, -26932, 0, E_NOTIMPL},
      {"no memory in the driver", kSerial, -26933, 0, E_OUTOFMEMORY},
      {"attribute missing", kSerial, -26934, 0, E_NOTIMPL},
      {"controller not open", kSerial, -26937, 0, E_FAIL},
      {"bad image", kSerial, -26938, 0, static_cast<HRESULT>(0x80040387)},
      {"wrong state", kSerial, -26940, 0, static_cast<HRESULT>(0x80040385)},
      {"platform out of memory", kSerial, -52000, 0, E_OUTOFMEMORY},
      {"platform invalid parameter", kSerial, -52005, 0, E_INVALIDARG},
      {"platform not found", kSerial, -52006, 0, kItemNotExist},
      {"platform -52009", kSerial, -52009, 0, static_cast<HRESULT>(0x80040383)},
      {"platform -52020", kSerial, -52020, 0, static_cast<HRESULT>(0x80040383)},
      {"platform -52027", kSerial, -52027, 0, static_cast<HRESULT>(0x80040382)},
      {"sensor read after its probe", 0x20013100, -26938, 2, E_FAIL},
      {"controller state", 0x20051400, -26940, 0, E_FAIL},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    qxsim_clearFaults();
    ASSERT_EQ(session_->expert()->Initialize(), S_OK);  // nothing published yet
    std::vector<std::wstring> names;
    // Discovery runs before the fault is set, so the fault can only meet the property request.
    // With the static properties unpublished after Initialize, that request is sure to read the
    // serial number.
    ASSERT_EQ(session_->EnumerateItems(names), S_OK);
    ASSERT_EQ(qxsim_setAttributeFault(c.attribute, c.status, c.nth), 0);
    ComPtr<ItqSysPropertyBag4> bag;
    EXPECT_EQ(session_->GetItemProperties(kItemName, bag), c.expected);
    // A failed request hands out no bag, not even a partly filled one.
    EXPECT_FALSE(bag);
  }
}

TEST_F(ExpertEndToEndTest, ADriverTextSizeThatCannotBeAllocatedIsOutOfMemory) {
  ASSERT_EQ(session_->expert()->Initialize(), S_OK);
  std::vector<std::wstring> names;
  ASSERT_EQ(session_->EnumerateItems(names), S_OK);
  // The driver claims the largest 64-bit size, 2^64 - 1 bytes, for the serial number. No buffer of
  // that size can be allocated, and the failure has to arrive as a result code and not as an
  // exception crossing the interface.
  qxsim_reportTextSize(0x10000200, ~std::uint64_t{0});
  ComPtr<ItqSysPropertyBag4> bag;
  EXPECT_EQ(session_->GetItemProperties(kItemName, bag), E_OUTOFMEMORY);
  EXPECT_FALSE(bag);
  qxsim_reportTextSize(0, 0);
  EXPECT_EQ(session_->GetItemProperties(kItemName, bag), S_OK) << "the next request reads the text again";
}

TEST_F(ExpertEndToEndTest, TagRequestsReportMissingTags) {
  struct Case {
    const char* name;
    std::vector<ULONG> tags;
    ULONG background;
    HRESULT expected;
  };
  // The result depends on how many requested tags are missing: none gives S_OK, also for an empty
  // request, some give S_FALSE, all give kPropertyNotFound. 0x0104D000 is a tag this controller
  // does not publish.
  const Case kCases[] = {
      {"no tags", {}, 0, S_OK},
      {"all published", {0x01004000, 0x1C017000}, 0, S_OK},
      {"all published, background", {0x01004000}, 1, S_OK},
      {"one never written", {0x01004000, 0x0104D000}, 0, S_FALSE},
      {"none published", {0x0104D000, 0x7F000000}, 0, kPropertyNotFound},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ULONG none = 0;
    // data() of an empty vector may be null. Pointing at a dummy keeps the argument non-null, so
    // the empty row tests a count of 0 and not a null pointer.
    const ULONG* tags = c.tags.empty() ? &none : c.tags.data();
    ComPtr<ItqSysPropertyBag4> bag;
    EXPECT_EQ(session_->expert()->GetItemPropertiesForTags(kItemName, static_cast<ULONG>(c.tags.size()), tags,
                                                           c.background, bag.put()),
              c.expected);
    ASSERT_TRUE(bag) << "the bag is stored whatever is missing";
    // The bag is not cut down to the tags asked for: 0x01004000 is there even in the rows that do
    // not name it.
    EXPECT_EQ(qxtest::ReadValue(bag.get(), 0x01004000)->text, L"Qxonic");
  }
}

TEST_F(ExpertEndToEndTest, SelfTestPassesItsModeAndTranslatesFailure) {
  struct Case {
    ULONG mode;
    std::int32_t driverResult;
    HRESULT expected;
  };
  // Mode 9 is passed on as it is, with no range check or mapping on the way; the driver's result
  // alone decides the outcome.
  static constexpr Case kCases[] = {
      {9, 0, S_OK}, {0, 0, S_OK}, {5, -26940, static_cast<HRESULT>(0x80040385)}, {1, -26937, E_FAIL}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", driver " << c.driverResult);
    qxsim_setSelfTestResult(c.driverResult);
    const std::size_t before = qxtest::SimulatorCallsTo("QXCNTDRV_performSelfTest").size();
    hostapi::BStrHolder result;
    EXPECT_EQ(session_->diagnostic()->SelfTest(kItemName, c.mode, result.put()), c.expected);
    const std::vector<qxsim_call> calls = qxtest::SimulatorCallsTo("QXCNTDRV_performSelfTest");
    ASSERT_EQ(calls.size(), before + 1) << "one driver test, no mode fall-back";
    EXPECT_EQ(calls.back().value, c.mode);
    ASSERT_NE(result.get(), nullptr) << "success and a platform status both give an empty text";
    EXPECT_EQ(result.length(), 0u);
  }
}

TEST_F(ExpertEndToEndTest, UnsupportedRequestsFailBeforeAnyDiscovery) {
  struct Case {
    const char* name;
    HRESULT (*call)(e2e::PluginSession&);
  };
  // Some rows pass a made-up item name and others the real one. The answer is the same, since
  // these requests are refused without looking the item up.
  static constexpr Case kCases[] = {
      {"DiagnosticRequest1", [](e2e::PluginSession& s) { return s.diagnostic()->DiagnosticRequest1(L"none", 1); }},
      {"DiagnosticRequest3",
       [](e2e::PluginSession& s) {
         hostapi::BStrHolder text;
         return s.diagnostic()->DiagnosticRequest3(kItemName, text.put());
       }},
      {"FirmwareRequest1",
       [](e2e::PluginSession& s) {
         void* out = nullptr;
         return s.firmware()->FirmwareRequest1(L"none", 1, 2, &out);
       }},
      {"FirmwareRequest3",
       [](e2e::PluginSession& s) { return s.firmware()->FirmwareRequest3(L"none", L"a", 0, L"b"); }},
      {"FirmwareRequest4", [](e2e::PluginSession& s) { return s.firmware()->FirmwareRequest4(kItemName, L"a"); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(*session_), E_NOTIMPL);
  }
  // The log covers the whole test, so loading the plug-in in SetUp made no driver call either.
  // Discovery waits for the first request that needs an item.
  EXPECT_EQ(qxsim_callLogSize(), 0u) << "the driver was never asked";
}

TEST_F(ExpertEndToEndTest, FirmwareStatusComesFromTheItem) {
  ULONG state = 0;
  ULONG progress = 0;
  hostapi::BStrHolder text;
  // Nothing was requested before, so this call itself has to bring about discovery.
  ASSERT_EQ(session_->firmware()->GetFirmwareUpdateStatus(kItemName, &state, &progress, text.put()), S_OK);
  EXPECT_EQ(state, 2u) << "idle";
  EXPECT_EQ(progress, 0xFFFFFFFFu);
  EXPECT_EQ(session_->firmware()->GetFirmwareUpdateStatus(L"other", &state, nullptr, nullptr), kItemNotExist);
}

TEST_F(ExpertEndToEndTest, UninitializeTwiceSucceedsAndClosesTheController) {
  // The request makes the expert discover and create its item, so there is an open controller to
  // close.
  Properties();
  EXPECT_GE(qxsim_openControllerCount(), 1u);
  EXPECT_EQ(session_->expert()->Uninitialize(), S_OK);
  EXPECT_EQ(qxsim_openControllerCount(), 0u) << "the item's connection closes with the expert";
  // The second call finds nothing left to close and still succeeds.
  EXPECT_EQ(session_->expert()->Uninitialize(), S_OK);
}

}  // namespace
