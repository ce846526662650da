// The shipped plug-in, loaded as a host loads it: creation, the interface table,
// one shared count, destruction, and the methods before and after Initialize.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "hostapi/BStr.h"
#include "hostapi/ItqSysExpert.h"
#include "hostapi/ItqSysExpertDiagnostic.h"
#include "hostapi/ItqSysExpertFirmware.h"
#include "hostapi/ItqSysExpertPlugPlay.h"
#include "tests/com/HostFakes.h"
#include "tests/support/PluginLibrary.h"

namespace comtest {
namespace {

using qxtest::PluginLibrary;
using qxtest::Query;
using qxtest::RefCountOf;

// Loads the plug-in for each test and looks up its creation function. plugin_ must stay declared
// before create_, because members are initialised in declaration order and create_ is read from
// it.
class EntryPointTest : public ::testing::Test {
 protected:
  PluginLibrary plugin_{QX_PLUGIN_PATH};
  hostapi::CreateExpertFn create_ = plugin_.Symbol<hostapi::CreateExpertFn>(hostapi::kEntryPointName);
};

TEST_F(EntryPointTest, NullOutParameterIsRefused) {
  ASSERT_NE(create_, nullptr);
  EXPECT_EQ(create_(nullptr), E_POINTER);
}

TEST_F(EntryPointTest, CreatedObjectStartsWithOneReference) {
  ASSERT_NE(create_, nullptr);
  // A non-null start value, so a null seen afterwards could only have been written by the call.
  IUnknown* raw = reinterpret_cast<IUnknown*>(0x1);
  ASSERT_EQ(create_(&raw), S_OK);
  ASSERT_NE(raw, nullptr);
  // Counts by hand instead of through a ComPtr, so that the final Release can be seen to return 0.
  // AddRef giving 2 shows that the object came with exactly one reference. raw must not be used
  // after the last line.
  EXPECT_EQ(raw->AddRef(), 2u);
  EXPECT_EQ(raw->Release(), 1u);
  EXPECT_EQ(raw->Release(), 0u);  // the object is gone now
}

// One interface the object must answer, and the pointer it must answer with. The enumerators are
// used as indexes into the expected array of the test below, so their order and the array's order
// must change together.
struct QueryRow {
  const char* name;
  const IID* iid;
  // Which of the object's four interface pointers must answer.
  enum Pointer { kPrimary, kPlugPlay, kDiagnostic, kFirmware } pointer;
};

// IID_IUnknown with the first two bytes of Data4 exchanged, C0 00 becoming 00 C0. The object must
// accept this spelling as IUnknown too and answer with its primary pointer.
constexpr IID kSwappedIUnknown = [] {
  IID iid = IID_IUnknown;
  iid.Data4[0] = 0x00;
  iid.Data4[1] = 0xC0;
  return iid;
}();

// Several interfaces share one pointer: both IUnknown spellings, ItqSysExpertInfo and ItqSysExpert
// lead to the primary one, and both firmware interfaces lead to the same secondary one.
constexpr QueryRow kQueryTable[] = {
    {"IUnknown", &IID_IUnknown, QueryRow::kPrimary},
    {"IUnknown with swapped Data4", &kSwappedIUnknown, QueryRow::kPrimary},
    {"ItqSysExpertInfo", &IID_ItqSysExpertInfo, QueryRow::kPrimary},
    {"ItqSysExpert", &IID_ItqSysExpert, QueryRow::kPrimary},
    {"ItqSysExpertPlugPlay", &IID_ItqSysExpertPlugPlay, QueryRow::kPlugPlay},
    {"ItqSysExpertDiagnostic", &IID_ItqSysExpertDiagnostic, QueryRow::kDiagnostic},
    {"ItqSysExpertFirmware", &IID_ItqSysExpertFirmware, QueryRow::kFirmware},
    {"ItqSysExpertFirmware2", &IID_ItqSysExpertFirmware2, QueryRow::kFirmware},
};

// Takes the four pointers once, then queries every table row from the primary pointer and compares
// addresses and counts.
TEST_F(EntryPointTest, QueryInterfaceAnswersEachInterfaceWithItsPointerAndOneReference) {
  ComPtr<IUnknown> object = plugin_.Create(hostapi::kEntryPointName);
  ASSERT_TRUE(object);
  // The pointers every interface of the same class must agree with, whatever the route.
  void* const expected[] = {object.get(), Query<ItqSysExpertPlugPlay>(object.get()).get(),
                            Query<ItqSysExpertDiagnostic>(object.get()).get(),
                            Query<ItqSysExpertFirmware2>(object.get()).get()};
  // The secondary interfaces have addresses of their own, so an answer with the wrong base pointer
  // shows up in the address comparison below.
  EXPECT_NE(expected[1], expected[0]);
  EXPECT_NE(expected[2], expected[0]);
  EXPECT_NE(expected[3], expected[0]);
  // The temporary ComPtrs above have released their references by now. The raw addresses stay
  // valid because object still holds the last one, and the loop can count from 1.
  ASSERT_EQ(RefCountOf(object.get()), 1u);

  for (const QueryRow& row : kQueryTable) {
    SCOPED_TRACE(row.name);
    void* out = nullptr;
    // A successful query adds one reference, 1 to 2, and the Release at the end of the row brings
    // it back to 1 for the next row.
    ASSERT_EQ(object->QueryInterface(*row.iid, &out), S_OK);
    EXPECT_EQ(out, expected[row.pointer]);
    EXPECT_EQ(RefCountOf(object.get()), 2u);
    // Released through the pointer it came with: all four share the one count.
    EXPECT_EQ(static_cast<IUnknown*>(out)->Release(), 1u);
  }
}

// Queries through a secondary pointer. COM requires that asking any interface of an object for
// IUnknown gives the same address, which is how callers compare identity.
TEST_F(EntryPointTest, SecondaryPointersAnswerTheSameTable) {
  ComPtr<IUnknown> object = plugin_.Create(hostapi::kEntryPointName);
  ASSERT_TRUE(object);
  ComPtr<ItqSysExpertFirmware> firmware = Query<ItqSysExpertFirmware>(object.get());
  ComPtr<IUnknown> identity;
  ASSERT_EQ(firmware->QueryInterface(IID_IUnknown, identity.put_void()), S_OK);
  EXPECT_EQ(identity.get(), object.get());
  // object, firmware and identity hold three references, so AddRef through firmware gives 4.
  // Releasing through object gives 3, which shows the shared count and leaves the three holders
  // balanced.
  EXPECT_EQ(firmware->AddRef(), 4u);
  EXPECT_EQ(object->Release(), 3u);
}

TEST_F(EntryPointTest, UnknownInterfaceLeavesOutNull) {
  ComPtr<IUnknown> object = plugin_.Create(hostapi::kEntryPointName);
  ASSERT_TRUE(object);
  // Differs from IID_IUnknown only in its last byte, 47 instead of 46, so a comparison that stops
  // early would accept it.
  constexpr IID kStranger = hostapi::ParseGuid("00000000-0000-0000-C000-000000000047");
  // Besides the unknown id, two host interfaces that exist but that this object does not offer.
  const IID* const refused[] = {&kStranger, &IID_ItqSysPlugPlayNotify, &IID_ItqSysPropertyBag4};
  for (const IID* iid : refused) {
    // Starts as a non-null address, so the null check below proves that the refused query cleared
    // the pointer.
    void* out = &out;
    EXPECT_EQ(object->QueryInterface(*iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(object->QueryInterface(IID_ItqSysExpert, nullptr), E_POINTER);
  // None of the refused queries may leave a reference behind.
  EXPECT_EQ(RefCountOf(object.get()), 1u);
}

TEST_F(EntryPointTest, LastReleaseDestroysTheObjectAndReleasesTheSink) {
  // Declared outside the inner block, so the sink outlives the object and its count can still be
  // read after destruction.
  FakeSink sink;
  {
    ComPtr<IUnknown> object = plugin_.Create(hostapi::kEntryPointName);
    ASSERT_TRUE(object);
    ComPtr<ItqSysExpert> expert = Query<ItqSysExpert>(object.get());
    ASSERT_EQ(expert->Initialize(), S_OK);
    ASSERT_EQ(Query<ItqSysExpertPlugPlay>(object.get())->SetNotificationSink(&sink), S_OK);
    // One reference is the test's own, the other was added by SetNotificationSink.
    EXPECT_EQ(sink.Count(), 2u);
    // No Uninitialize: destruction alone must clean up the expert and the sink.
  }
  EXPECT_EQ(sink.Count(), 1u);
}

// Adds a created object and its commonly used interfaces to the loaded library. Initialize is left
// to each test, because one of them needs the state before it.
class ShippedExpertTest : public EntryPointTest {
 protected:
  void SetUp() override {
    object_ = plugin_.Create(hostapi::kEntryPointName);
    // A fatal failure here keeps the test body from running with null pointers.
    ASSERT_TRUE(object_);
    expert_ = Query<ItqSysExpert>(object_.get());
    diagnostic_ = Query<ItqSysExpertDiagnostic>(object_.get());
    firmware_ = Query<ItqSysExpertFirmware2>(object_.get());
  }

  // As members of the derived class these are destroyed before the base's plugin_, so every
  // reference is released while the PluginLibrary object still exists.
  ComPtr<IUnknown> object_;
  ComPtr<ItqSysExpert> expert_;
  ComPtr<ItqSysExpertDiagnostic> diagnostic_;
  ComPtr<ItqSysExpertFirmware2> firmware_;
};

// Runs the same calls in both states without an expert. The first round ends with Initialize and
// Uninitialize, which puts the object into the second state.
TEST_F(ShippedExpertTest, MethodsNeedingTheExpertFailBeforeInitializeAndAfterUninitialize) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "before Initialize" : "after Uninitialize");
    GUID id{};
    hostapi::BStrHolder text;
    ComPtr<ItqSysEnumStringList> names;
    ComPtr<ItqSysPropertyBag4> bag;
    FakeCollection collection;
    EXPECT_EQ(expert_->GetExpertId(&id), E_UNEXPECTED);
    EXPECT_EQ(expert_->GetExpertName(text.put()), E_UNEXPECTED);
    EXPECT_EQ(expert_->EnumerateItems(names.put()), E_UNEXPECTED);
    EXPECT_EQ(expert_->GetAllItemProperties(&collection), E_UNEXPECTED);
    EXPECT_EQ(expert_->GetItemProperties(L"a", bag.put()), E_UNEXPECTED);
    EXPECT_EQ(diagnostic_->SelfTest(L"a", 0, text.put()), E_UNEXPECTED);
    // Neither GetExpertName nor SelfTest may leave a text when it fails.
    EXPECT_EQ(text.get(), nullptr);
    ULONG state = 0;
    EXPECT_EQ(firmware_->GetFirmwareUpdateStatus(L"a", &state, nullptr, nullptr), E_UNEXPECTED);
    // The sink belongs to the object and not to the expert, so setting it works in both states,
    // and null is accepted.
    EXPECT_EQ(Query<ItqSysExpertPlugPlay>(object_.get())->SetNotificationSink(nullptr), S_OK);
    if (round == 0) {
      ASSERT_EQ(expert_->Initialize(), S_OK);
      ASSERT_EQ(expert_->Uninitialize(), S_OK);
    }
  }
  // Uninitialize without an expert is not an error.
  EXPECT_EQ(expert_->Uninitialize(), S_OK);
}

TEST_F(ShippedExpertTest, ReportsItsIdentity) {
  ASSERT_EQ(expert_->Initialize(), S_OK);
  GUID id{};
  ASSERT_EQ(expert_->GetExpertId(&id), S_OK);
  EXPECT_TRUE(id == hostapi::ParseGuid("57E08BAA-E6F6-4546-A2F3-5193FEF2E1E9"));

  using Getter = HRESULT (ItqSysExpertInfo::*)(BSTR*);
  // The three getters share one signature, so a pointer to member lets a single loop test them
  // all.
  const struct {
    Getter get;
    const wchar_t* text;
  } kTexts[] = {{&ItqSysExpertInfo::GetExpertName, L"QX-CONTROLLER"},
                {&ItqSysExpertInfo::GetExpertVersion, L"21.8"},
                {&ItqSysExpertInfo::GetExpertProgrammaticName, L"qx-controller"}};
  for (const auto& row : kTexts) {
    // Turns the wide text into a narrow, printable form for the trace message.
    SCOPED_TRACE(testing::PrintToString(std::wstring(row.text)));
    hostapi::BStrHolder text;
    ASSERT_EQ((expert_.get()->*row.get)(text.put()), S_OK);
    EXPECT_EQ(std::wstring(text.get()), row.text);
    // The null pointer is refused even though the expert is initialised and has a text to give.
    EXPECT_EQ((expert_.get()->*row.get)(nullptr), E_POINTER);
  }
}

TEST_F(ShippedExpertTest, HasNoItemsAndRefusesItemRequests) {
  ASSERT_EQ(expert_->Initialize(), S_OK);
  // An address that is never dereferenced. S_FALSE for an empty list must leave the caller's
  // pointer as it was, so the same value has to come back.
  ItqSysEnumStringList* const untouched = reinterpret_cast<ItqSysEnumStringList*>(0x10);
  ItqSysEnumStringList* names = untouched;
  EXPECT_EQ(expert_->EnumerateItems(&names), S_FALSE);
  EXPECT_EQ(names, untouched);
  FakeCollection collection;
  // An empty list gives S_FALSE here as well, and nothing is handed to the collection.
  EXPECT_EQ(expert_->GetAllItemProperties(&collection), S_FALSE);
  EXPECT_TRUE(collection.bags.empty());

  ComPtr<ItqSysPropertyBag4> bag;
  // With no items, any name is unknown, whether it looks like an id or is a plain "x".
  EXPECT_EQ(expert_->GetItemProperties(L"275aa763-ed7c-4e55-8df9-89dab3868dd6", bag.put()), QX_E_ITEM_NOT_EXIST);
  const ULONG tags[] = {0x1000};
  EXPECT_EQ(expert_->GetItemPropertiesForTags(L"x", 1, tags, 0, bag.put()), QX_E_ITEM_NOT_EXIST);
  // Covers both property requests above.
  EXPECT_EQ(bag.get(), nullptr);
  hostapi::BStrHolder text;
  EXPECT_EQ(diagnostic_->SelfTest(L"x", 0, text.put()), QX_E_ITEM_NOT_EXIST);
  ULONG state = 0;
  EXPECT_EQ(firmware_->GetFirmwareUpdateStatus(L"x", &state, nullptr, nullptr), QX_E_ITEM_NOT_EXIST);
}

// These requests are refused before the item matters: "x" does not exist, yet the answer is
// E_NOTIMPL and not QX_E_ITEM_NOT_EXIST as in the previous test.
TEST_F(ShippedExpertTest, UnsupportedRequestsAreNotImplemented) {
  ASSERT_EQ(expert_->Initialize(), S_OK);
  void* out = nullptr;
  hostapi::BStrHolder text;
  EXPECT_EQ(diagnostic_->DiagnosticRequest1(L"x", 1), E_NOTIMPL);
  EXPECT_EQ(diagnostic_->DiagnosticRequest3(L"x", text.put()), E_NOTIMPL);
  EXPECT_EQ(text.get(), nullptr);
  EXPECT_EQ(firmware_->FirmwareRequest1(L"x", 1, 2, &out), E_NOTIMPL);
  EXPECT_EQ(firmware_->FirmwareRequest3(L"x", L"a", 0, L"b"), E_NOTIMPL);
  EXPECT_EQ(firmware_->FirmwareRequest4(L"x", L"a"), E_NOTIMPL);
}

}  // namespace
}  // namespace comtest
