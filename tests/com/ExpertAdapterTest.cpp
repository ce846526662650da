// The adapter's methods over the scriptable expert: pointer checks, empty
// results, the tag check, the self-test fall-back, outputs and failures.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hostapi/BStr.h"
#include "tests/com/HostFakes.h"
#include "tests/com/TestPluginFixture.h"

namespace comtest {
namespace {

using ExpertAdapterTest = TestPluginFixture;

// A failure code other than QX_E_INVALID_MODE, so the self-test fall-back must pass it on
// unchanged.
constexpr HRESULT kAccessDenied = hostapi::Hr(0x80070005);

// Each row passes one null pointer with the other arguments usable, so E_POINTER can be traced to
// that parameter.
TEST_F(ExpertAdapterTest, NullPointersAreRefusedInParameterOrderBeforeTheExpertIsAsked) {
  // An expert must exist, because the identity rows expect a call to reach it.
  Initialize();
  FakeImage image;
  ULONG state = 0;
  ULONG tag = 0x1000;
  hostapi::BStrHolder text;
  ComPtr<ItqSysPropertyBag4> bag;
  void* out = nullptr;
  // The lambdas capture the locals above by reference and run only in the loop below, so those
  // locals must stay declared before the table.
  const struct {
    const char* name;
    std::function<HRESULT()> call;
    std::vector<std::string> expertCalls;  // what the expert saw before the refusal
  } kCases[] = {
      {"GetExpertId", [&] { return expert_->GetExpertId(nullptr); }, {}},
      // The identity texts are fetched before the out-parameter is looked at.
      {"GetExpertName", [&] { return expert_->GetExpertName(nullptr); }, {"GetExpertName"}},
      {"GetExpertVersion", [&] { return expert_->GetExpertVersion(nullptr); }, {"GetExpertVersion"}},
      {"GetAllItemProperties", [&] { return expert_->GetAllItemProperties(nullptr); }, {}},
      {"EnumerateItems", [&] { return expert_->EnumerateItems(nullptr); }, {}},
      {"GetItemProperties item", [&] { return expert_->GetItemProperties(nullptr, bag.put()); }, {}},
      {"GetItemProperties bag", [&] { return expert_->GetItemProperties(L"a", nullptr); }, {}},
      {"ForTags item", [&] { return expert_->GetItemPropertiesForTags(nullptr, 1, &tag, 0, bag.put()); }, {}},
      {"ForTags tags with count 0",
       [&] { return expert_->GetItemPropertiesForTags(L"a", 0, nullptr, 0, bag.put()); },
       {}},
      {"ForTags bag", [&] { return expert_->GetItemPropertiesForTags(L"a", 1, &tag, 0, nullptr); }, {}},
      {"DiagnosticRequest1", [&] { return diagnostic_->DiagnosticRequest1(nullptr, 0); }, {}},
      {"SelfTest", [&] { return diagnostic_->SelfTest(nullptr, 0, text.put()); }, {}},
      {"DiagnosticRequest3", [&] { return diagnostic_->DiagnosticRequest3(nullptr, text.put()); }, {}},
      {"FirmwareRequest1 item", [&] { return firmware_->FirmwareRequest1(nullptr, 0, 0, &out); }, {}},
      {"FirmwareRequest1 out", [&] { return firmware_->FirmwareRequest1(L"a", 0, 0, nullptr); }, {}},
      {"UpdateFirmware image", [&] { return firmware_->UpdateFirmware(L"a", L"t", 0, L"p", nullptr); }, {}},
      {"UpdateFirmware item", [&] { return firmware_->UpdateFirmware(nullptr, L"t", 0, L"p", &image); }, {}},
      {"UpdateFirmware token", [&] { return firmware_->UpdateFirmware(L"a", nullptr, 0, L"p", &image); }, {}},
      {"UpdateFirmware path", [&] { return firmware_->UpdateFirmware(L"a", L"t", 0, nullptr, &image); }, {}},
      {"FirmwareRequest3 text2", [&] { return firmware_->FirmwareRequest3(L"a", L"b", 0, nullptr); }, {}},
      {"FirmwareRequest4 text", [&] { return firmware_->FirmwareRequest4(L"a", nullptr); }, {}},
      {"Status item", [&] { return firmware_->GetFirmwareUpdateStatus(nullptr, &state, nullptr, nullptr); }, {}},
      {"Status state", [&] { return firmware_->GetFirmwareUpdateStatus(L"a", nullptr, nullptr, nullptr); }, {}},
      {"Begin fileType",
       [&] { return firmware_->BeginFirmwareUpdate(L"a", 0, 1, nullptr, 0, &image, text.put()); },
       {}},
      {"Begin image", [&] { return firmware_->BeginFirmwareUpdate(L"a", 0, 1, L".bin", 0, nullptr, text.put()); }, {}},
      {"Begin token", [&] { return firmware_->BeginFirmwareUpdate(L"a", 0, 1, L".bin", 0, &image, nullptr); }, {}},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    // Cleared for each row, so the comparison sees only the calls this row caused.
    script_->calls.clear();
    EXPECT_EQ(row.call(), E_POINTER);
    // An empty list means that the adapter refused the pointer before asking the expert.
    EXPECT_EQ(script_->calls, row.expertCalls);
    // A refused call must not keep a reference to the image. Only the test's own is left.
    EXPECT_EQ(image.Count(), 1u);
  }
}

// A second Initialize replaces the expert: two have been built and one destroyed, so exactly one
// is alive.
TEST_F(ExpertAdapterTest, InitializeBuildsTheNewExpertBeforeDeletingTheOld) {
  ASSERT_EQ(expert_->Initialize(), S_OK);
  ASSERT_EQ(expert_->Initialize(), S_OK);
  EXPECT_EQ(script_->constructed, 2);
  EXPECT_EQ(script_->destroyed, 1);
  EXPECT_EQ(expert_->Uninitialize(), S_OK);
  EXPECT_EQ(expert_->Uninitialize(), S_OK);
  // The first Uninitialize destroys the remaining expert and raises the count from 1 to 2. The
  // second finds none, still returns S_OK and leaves the count alone.
  EXPECT_EQ(script_->destroyed, 2);
}

// Follows the counts of two sinks through replacement, Uninitialize and destruction. Each starts
// at 1, the test's own reference.
TEST_F(ExpertAdapterTest, SinkIsReleasedByUninitializeAndByDestruction) {
  Initialize();
  FakeSink first;
  FakeSink second;
  ASSERT_EQ(plugPlay_->SetNotificationSink(&first), S_OK);
  ASSERT_EQ(plugPlay_->SetNotificationSink(&second), S_OK);
  // Setting the second sink released the first, 2 back to 1, while the second went from 1 to 2.
  EXPECT_EQ(first.Count(), 1u);
  EXPECT_EQ(second.Count(), 2u);
  ASSERT_EQ(expert_->Uninitialize(), S_OK);
  EXPECT_EQ(second.Count(), 1u);

  // A sink can be set again after Uninitialize, when no expert exists. Only the destruction of the
  // object is then left to release it.
  ASSERT_EQ(plugPlay_->SetNotificationSink(&first), S_OK);
  EXPECT_EQ(first.Count(), 2u);
  // Called by hand so that the fixture's references go away while the test can still look at the
  // counts. The framework calls TearDown once more after the body, so it must stand being run
  // twice.
  TearDown();
  EXPECT_EQ(script_->objectsDestroyed, 1);
  EXPECT_EQ(first.Count(), 1u);
}

TEST_F(ExpertAdapterTest, LastReleaseDestroysObjectAndExpert) {
  Initialize();
  // The fixture holds five references to the object. Release through one interface shows 4, and
  // the AddRef after it restores 5, so the fixture's own releases stay balanced and TearDown
  // reaches 0.
  EXPECT_EQ(firmware_->Release(), 4u);
  EXPECT_EQ(firmware_->AddRef(), 5u);
  TearDown();
  EXPECT_EQ(script_->objectsDestroyed, 1);
  EXPECT_EQ(script_->destroyed, 1);
}

// The script starts without items, so the first part sees the empty result and the second a list
// of two.
TEST_F(ExpertAdapterTest, EnumerateItemsGivesSFalseForNoItemsAndAnEnumeratorOtherwise) {
  Initialize();
  // A marker address that is never dereferenced; getting it back shows that S_FALSE writes
  // nothing.
  ItqSysEnumStringList* const untouched = reinterpret_cast<ItqSysEnumStringList*>(0x10);
  ItqSysEnumStringList* none = untouched;
  EXPECT_EQ(expert_->EnumerateItems(&none), S_FALSE);
  EXPECT_EQ(none, untouched);

  // The expert's texts are UTF-8. The bytes C3 A9 are one character, U+00E9, so the second name
  // must reach the host as four wide characters, not five.
  script_->items = {"alpha", "b\xC3\xA9ta"};
  ComPtr<ItqSysEnumStringList> names;
  ASSERT_EQ(expert_->EnumerateItems(names.put()), S_OK);
  EXPECT_EQ(RefCountOf(names.get()), 1u);
  std::vector<std::wstring> seen;
  // Takes one name at a time until fetched is 0. The end is read from fetched, not from the return
  // value.
  for (;;) {
    BSTR name = nullptr;
    ULONG fetched = 0;
    names->Next(1, &name, &fetched);
    if (fetched == 0) break;
    // Takes over the string and frees it at the end of the round, after seen has stored its own
    // copy.
    hostapi::BStrHolder held(name);
    seen.emplace_back(name);
  }
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"alpha", L"b\u00E9ta"}));
}

TEST_F(ExpertAdapterTest, GetAllItemPropertiesHandsEachBagToTheCollectorAndKeepsNone) {
  Initialize();
  FakeCollection collection;
  EXPECT_EQ(expert_->GetAllItemProperties(&collection), S_FALSE);
  EXPECT_TRUE(collection.bags.empty());

  script_->items = {"a", "b"};
  EXPECT_EQ(expert_->GetAllItemProperties(&collection), S_OK);
  ASSERT_EQ(collection.bags.size(), 2u);
  // One reference per bag, the collection's. A 2 would mean that the adapter had kept its own.
  for (const auto& bag : collection.bags) EXPECT_EQ(RefCountOf(bag.get()), 1u);
}

// The result depends on how many of the requested tags the returned bag contains: all gives S_OK,
// some S_FALSE and none QX_E_NOT_FOUND. Asking for no tags counts as all present.
TEST_F(ExpertAdapterTest, TagRequestChecksEachTagInTheBag) {
  Initialize();
  script_->publishedTags = {0x1000, 0x2000};
  const ULONG tags[] = {0x1000, 0x2000, 0x3000};
  const struct {
    const char* name;
    std::vector<ULONG> asked;
    HRESULT expected;
  } kCases[] = {
      {"no tags", {}, S_OK},
      {"all present", {0x1000, 0x2000}, S_OK},
      {"one missing", {0x1000, 0x3000}, S_FALSE},
      {"all missing", {0x3000, 0x4000}, QX_E_NOT_FOUND},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    ComPtr<ItqSysPropertyBag4> bag;
    // data() of an empty vector may be null, and a null tag pointer is refused even with count 0.
    // The "no tags" row therefore passes the address of a real array together with the count 0.
    const ULONG* asked = row.asked.empty() ? tags : row.asked.data();
    EXPECT_EQ(expert_->GetItemPropertiesForTags(L"it", static_cast<ULONG>(row.asked.size()), asked, 0, bag.put()),
              row.expected);
    // The bag is stored whatever the tags say.
    ASSERT_TRUE(bag);
    // The reference handed to the caller is the only one left.
    EXPECT_EQ(RefCountOf(bag.get()), 1u);
  }
}

// A failure the expert raises for a background request must pass through unchanged, with the
// out-parameter cleared.
TEST_F(ExpertAdapterTest, TagRequestPendingInBackgroundLeavesNoBag) {
  Initialize();
  // The key spells out the call with its arguments, including "bg" for the background flag, so
  // only this request raises.
  script_->raises["GetItemPropertiesForTags it 1 bg"] = {RaiseKind::kHResult, QX_E_REFRESH_PENDING};
  const ULONG tag = 0x1000;
  // Starts non-null to prove that the failure writes null. This differs from EnumerateItems, which
  // leaves the pointer alone when there are no items.
  ItqSysPropertyBag4* bag = reinterpret_cast<ItqSysPropertyBag4*>(0x10);
  EXPECT_EQ(expert_->GetItemPropertiesForTags(L"it", 1, &tag, 1, &bag), QX_E_REFRESH_PENDING);
  EXPECT_EQ(bag, nullptr);
}

// A self-test whose non-zero mode is rejected with QX_E_INVALID_MODE is run again with mode 0, and
// success is then reported as QX_S_DEFAULT_MODE. Any other failure, or a rejected mode 0, is
// final.
TEST_F(ExpertAdapterTest, SelfTestFallsBackToModeZeroOnlyForARejectedMode) {
  Initialize();
  // In the first row only "SelfTest 5" raises, so the second attempt with mode 0 succeeds and its
  // text "passed it 0" is returned. The value 1 in the out-of-memory row only has to be non-zero,
  // so that the raise is registered below.
  const struct {
    const char* name;
    ULONG mode;
    Raise raise;
    HRESULT expected;
    const wchar_t* text;  // null: *result must stay untouched
  } kCases[] = {
      {"mode rejected by exception", 5, {RaiseKind::kHResult, QX_E_INVALID_MODE}, QX_S_DEFAULT_MODE, L"passed it 0"},
      {"mode rejected by int", 5, {RaiseKind::kInt, QX_E_INVALID_MODE}, QX_S_DEFAULT_MODE, L"passed it 0"},
      {"mode 0 rejected", 0, {RaiseKind::kHResult, QX_E_INVALID_MODE}, QX_E_INVALID_MODE, nullptr},
      {"other failure", 5, {RaiseKind::kHResult, kAccessDenied}, kAccessDenied, nullptr},
      {"status failure", 5, {RaiseKind::kStatus, -52003}, E_FAIL, L"translated"},
      {"out of memory", 5, {RaiseKind::kBadAlloc, 1}, E_OUTOFMEMORY, nullptr},
      // A value of 0 raises nothing.
      {"accepted", 5, {RaiseKind::kHResult, 0}, S_OK, L"passed it 5"},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    // Removes the previous row's raise, which would otherwise fire again for the same mode.
    script_->raises.clear();
    if (row.raise.value != 0) script_->raises["SelfTest " + std::to_string(row.mode)] = row.raise;
    hostapi::BStrHolder text;
    EXPECT_EQ(diagnostic_->SelfTest(L"it", row.mode, text.put()), row.expected);
    if (row.text == nullptr) {
      EXPECT_EQ(text.get(), nullptr);
    } else {
      ASSERT_NE(text.get(), nullptr);
      EXPECT_EQ(std::wstring(text.get()), row.text);
    }
  }
  // Both attempts fail here. The caller gets the failure of the second one, not the rejected mode
  // of the first, and no text.
  script_->raises.clear();
  script_->raises["SelfTest 5"] = {RaiseKind::kHResult, QX_E_INVALID_MODE};
  script_->raises["SelfTest 0"] = {RaiseKind::kHResult, kAccessDenied};
  hostapi::BStrHolder text;
  EXPECT_EQ(diagnostic_->SelfTest(L"it", 5, text.put()), kAccessDenied);
  EXPECT_EQ(text.get(), nullptr);
  script_->raises.clear();
  // The result pointer is optional, unlike the item name, which the null pointer test shows to be
  // required.
  EXPECT_EQ(diagnostic_->SelfTest(L"it", 2, nullptr), S_OK);
}

// Raises one kind of failure per row from the same expert call and checks the code that reaches
// the host. An int of 0 becomes E_FAIL, since passing it on would report success.
TEST_F(ExpertAdapterTest, FailuresBecomeTheirHResults) {
  Initialize();
  const struct {
    const char* name;
    Raise raise;
    HRESULT expected;
  } kCases[] = {
      {"hresult exception", {RaiseKind::kHResult, QX_E_ITEM_NOT_EXIST}, QX_E_ITEM_NOT_EXIST},
      {"int", {RaiseKind::kInt, QX_E_FW_BAD_IMAGE}, QX_E_FW_BAD_IMAGE},
      {"int that is not a failure", {RaiseKind::kInt, 0}, E_FAIL},
      {"bad_alloc", {RaiseKind::kBadAlloc, 0}, E_OUTOFMEMORY},
      {"status translated by the expert", {RaiseKind::kStatus, -26938}, QX_E_FW_BAD_IMAGE},
      {"std::exception", {RaiseKind::kStdException, 0}, E_FAIL},
      {"foreign type", {RaiseKind::kForeign, 0}, E_FAIL},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    // The same key in every row, so each row replaces the raise of the one before.
    script_->raises["GetItemProperties it"] = row.raise;
    ComPtr<ItqSysPropertyBag4> bag;
    EXPECT_EQ(expert_->GetItemProperties(L"it", bag.put()), row.expected);
    // No failure may leave a bag behind, whatever its kind.
    EXPECT_EQ(bag.get(), nullptr);
  }
}

// One holder goes through three calls: a success gives "diagnosis", a translated status gives
// "translated", and a plain HRESULT failure ends with no text at all.
TEST_F(ExpertAdapterTest, DiagnosticTextReceivesTheTranslatedTextOnlyOnATranslatedFailure) {
  Initialize();
  hostapi::BStrHolder text;
  ASSERT_EQ(diagnostic_->DiagnosticRequest3(L"it", text.put()), S_OK);
  EXPECT_EQ(std::wstring(text.get()), L"diagnosis");
  script_->raises["DiagnosticRequest3 it"] = {RaiseKind::kStatus, -52003};
  EXPECT_EQ(diagnostic_->DiagnosticRequest3(L"it", text.put()), E_FAIL);
  EXPECT_EQ(std::wstring(text.get()), L"translated");
  script_->raises["DiagnosticRequest3 it"] = {RaiseKind::kHResult, E_NOTIMPL};
  EXPECT_EQ(diagnostic_->DiagnosticRequest3(L"it", text.put()), E_NOTIMPL);
  EXPECT_EQ(text.get(), nullptr);
}

// Checks how the host's arguments arrive at the expert, and that the image is referenced during
// the call but not after it.
TEST_F(ExpertAdapterTest, FirmwareMethodsPassTheirArgumentsAndHoldTheImageForTheCall) {
  Initialize();
  FakeImage image;
  // The wide arguments reach the expert as narrow text, in the same order.
  EXPECT_EQ(firmware_->UpdateFirmware(L"it", L"{T}", 1, L"/fw.bin", &image), S_OK);
  EXPECT_EQ(script_->calls.back(), "UpdateFirmware it {T} 1 /fw.bin");
  // Ours (1), the adapter's (2) and the expert's probe (3), seen as 2 after its Release.
  EXPECT_EQ(script_->imageRefsDuringCall, 2u);
  EXPECT_EQ(image.Count(), 1u);
  // The expert can report that it skipped the update. The host sees this as S_FALSE, a success
  // code, not as a failure.
  script_->skipUpdate = true;
  EXPECT_EQ(firmware_->UpdateFirmware(L"it", L"{T}", 0, L"", &image), S_FALSE);

  hostapi::BStrHolder token;
  // The second argument is a flag, so the host's 7 reaches the expert as 1, while the numbers 1
  // and 3 arrive unchanged.
  ASSERT_EQ(firmware_->BeginFirmwareUpdate(L"it", 7, 1, L".bin", 3, &image, token.put()), S_OK);
  EXPECT_EQ(script_->calls.back(), "BeginFirmwareUpdate it 1 1 .bin 3");
  EXPECT_EQ(std::wstring(token.get()), L"{TOKEN}");
  EXPECT_EQ(script_->imageRefsDuringCall, 2u);
  EXPECT_EQ(image.Count(), 1u);

  // The expert's pointer value is handed through as it is. 0x5A5A is only compared, never
  // dereferenced.
  void* out = nullptr;
  EXPECT_EQ(firmware_->FirmwareRequest1(L"it", 2, 9, &out), S_OK);
  EXPECT_EQ(out, reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x5A5A)));
}

// State is required, while progress and text may be null. Nothing is written to the numbers when
// the expert fails.
TEST_F(ExpertAdapterTest, FirmwareStatusWritesOnlyTheOutputsGiven) {
  Initialize();
  // 99 is neither a start value nor a result here, so a value still at 99 was not written.
  ULONG state = 99;
  ULONG progress = 99;
  hostapi::BStrHolder text;
  ASSERT_EQ(firmware_->GetFirmwareUpdateStatus(L"it", &state, nullptr, nullptr), S_OK);
  EXPECT_EQ(state, 4u);
  // The expert starts from state 0 and progress 0xFFFFFFFF.
  EXPECT_EQ(script_->calls.back(), "GetFirmwareUpdateStatus it 0 4294967295");
  ASSERT_EQ(firmware_->GetFirmwareUpdateStatus(L"it", &state, &progress, text.put()), S_OK);
  // The expert left progress alone, so the adapter's start value comes through to the host.
  EXPECT_EQ(progress, 0xFFFFFFFFu);
  EXPECT_EQ(std::wstring(text.get()), L"reboot");

  // The key contains the start values 0 and 4294967295 because they are part of the recorded call
  // text.
  script_->raises["GetFirmwareUpdateStatus it 0 4294967295"] = {RaiseKind::kHResult, QX_E_FW_WRONG_STATE};
  state = 99;
  progress = 99;
  EXPECT_EQ(firmware_->GetFirmwareUpdateStatus(L"it", &state, &progress, text.put()), QX_E_FW_WRONG_STATE);
  // Still 99: the expert's values are copied to the host only after it has returned without
  // raising.
  EXPECT_EQ(state, 99u);
  EXPECT_EQ(progress, 99u);
  EXPECT_EQ(text.get(), nullptr);
}

}  // namespace
}  // namespace comtest
