// The binary contract with the host: every method reached through its raw table
// slot, and every IID's 16 bytes against its registry text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hostapi/BStr.h"
#include "hostapi/ItqSysEnumPropertyTag.h"
#include "hostapi/ItqSysFirmwareImage.h"
#include "hostapi/ItqSysPlugPlayNotify.h"
#include "hostapi/ItqSysPropertyBagCollection.h"
#include "tests/com/HostFakes.h"
#include "tests/com/TestPluginFixture.h"

namespace comtest {
namespace {

// Calls slot `slot` of the table behind `iface` as the host does: `this` first.
template <class... Args>
HRESULT CallSlot(void* iface, std::size_t slot, Args... args) {
  using Fn = HRESULT (*)(void*, Args...);
  void* const* table = *static_cast<void* const* const*>(iface);
  return reinterpret_cast<Fn>(table[slot])(iface, args...);
}

ULONG CallCountSlot(void* iface, std::size_t slot) {
  using Fn = ULONG (*)(void*);
  void* const* table = *static_cast<void* const* const*>(iface);
  return reinterpret_cast<Fn>(table[slot])(iface);
}

class InterfaceAbiTest : public TestPluginFixture {
 protected:
  std::string LastCall() const { return script_->calls.empty() ? "" : script_->calls.back(); }
};

TEST_F(InterfaceAbiTest, IUnknownSlotsOfEveryInterfaceShareOneCount) {
  void* const pointers[] = {expert_.get(), plugPlay_.get(), diagnostic_.get(), firmware_.get()};
  for (void* iface : pointers) {
    void* out = nullptr;
    ASSERT_EQ(CallSlot(iface, 0, &IID_ItqSysExpert, &out), S_OK);
    EXPECT_EQ(out, expert_.get());
    // Six references: the fixture's five holders and this query.
    EXPECT_EQ(CallCountSlot(iface, 1), 7u);
    EXPECT_EQ(CallCountSlot(iface, 2), 6u);
    EXPECT_EQ(CallCountSlot(iface, 2), 5u);
  }
}

TEST_F(InterfaceAbiTest, ExpertInfoAndExpertSlotsReachTheirMethods) {
  ASSERT_EQ(CallSlot(expert_.get(), 7), S_OK);  // Initialize
  EXPECT_EQ(script_->constructed, 1);

  GUID id{};
  EXPECT_EQ(CallSlot(expert_.get(), 3, &id), S_OK);
  EXPECT_TRUE(id == hostapi::ParseGuid("01234567-89AB-CDEF-0123-456789ABCDEF"));
  const struct {
    std::size_t slot;
    const wchar_t* text;
  } kTextSlots[] = {{4, L"TEST-EXPERT"}, {5, L"1.2"}, {6, L"qx-controller"}};
  for (const auto& row : kTextSlots) {
    SCOPED_TRACE(row.slot);
    hostapi::BStrHolder text;
    ASSERT_EQ(CallSlot(expert_.get(), row.slot, text.put()), S_OK);
    EXPECT_EQ(std::wstring(text.get()), row.text);
  }

  script_->items = {"one"};
  FakeCollection collection;
  EXPECT_EQ(CallSlot(expert_.get(), 9, static_cast<ItqSysPropertyBagCollection*>(&collection)), S_OK);
  EXPECT_EQ(LastCall(), "GetAllItemProperties");
  ComPtr<ItqSysEnumStringList> names;
  EXPECT_EQ(CallSlot(expert_.get(), 10, names.put()), S_OK);
  EXPECT_EQ(LastCall(), "GetItemNames");
  ComPtr<ItqSysPropertyBag4> bag;
  EXPECT_EQ(CallSlot(expert_.get(), 11, L"it", bag.put()), S_OK);
  EXPECT_EQ(LastCall(), "GetItemProperties it");
  const ULONG tags[] = {0x1000, 0x2000};
  EXPECT_EQ(CallSlot(expert_.get(), 12, L"it", ULONG{2}, tags, ULONG{1}, bag.put()), QX_E_NOT_FOUND);
  EXPECT_EQ(LastCall(), "GetItemPropertiesForTags it 2 bg");

  EXPECT_EQ(CallSlot(expert_.get(), 8), S_OK);  // Uninitialize
  EXPECT_EQ(script_->destroyed, 1);
}

TEST_F(InterfaceAbiTest, PlugPlaySlotStoresTheSink) {
  FakeSink sink;
  EXPECT_EQ(CallSlot(plugPlay_.get(), 3, static_cast<IUnknown*>(&sink)), S_OK);
  EXPECT_EQ(sink.Count(), 2u);
  EXPECT_EQ(CallSlot(plugPlay_.get(), 3, static_cast<IUnknown*>(nullptr)), S_OK);
  EXPECT_EQ(sink.Count(), 1u);
}

TEST_F(InterfaceAbiTest, DiagnosticAndFirmwareSlotsReachTheirMethods) {
  Initialize();
  hostapi::BStrHolder text;
  EXPECT_EQ(CallSlot(diagnostic_.get(), 3, L"it", ULONG{7}), S_OK);
  EXPECT_EQ(LastCall(), "DiagnosticRequest1 it 7");
  EXPECT_EQ(CallSlot(diagnostic_.get(), 4, L"it", ULONG{0}, text.put()), S_OK);
  EXPECT_EQ(LastCall(), "SelfTest 0");
  EXPECT_EQ(CallSlot(diagnostic_.get(), 5, L"it", text.put()), S_OK);
  EXPECT_EQ(LastCall(), "DiagnosticRequest3 it");

  // Both firmware IIDs answer the one table of six methods.
  void* firmware1 = nullptr;
  ASSERT_EQ(object_->QueryInterface(IID_ItqSysExpertFirmware, &firmware1), S_OK);
  EXPECT_EQ(firmware1, static_cast<void*>(firmware_.get()));
  static_cast<IUnknown*>(firmware1)->Release();

  FakeImage image;
  IUnknown* const imageArg = &image;
  void* out = nullptr;
  EXPECT_EQ(CallSlot(firmware1, 3, L"it", ULONG{1}, ULONG{9}, &out), S_OK);
  EXPECT_EQ(LastCall(), "FirmwareRequest1 it 1 9");
  EXPECT_EQ(CallSlot(firmware1, 4, L"it", L"tok", ULONG{0}, L"/p", imageArg), S_OK);
  EXPECT_EQ(LastCall(), "UpdateFirmware it tok 0 /p");
  EXPECT_EQ(CallSlot(firmware1, 5, L"it", L"a", ULONG{1}, L"b"), S_OK);
  EXPECT_EQ(LastCall(), "FirmwareRequest3 it a 1 b");
  EXPECT_EQ(CallSlot(firmware1, 6, L"it", L"t"), S_OK);
  EXPECT_EQ(LastCall(), "FirmwareRequest4 it t");
  ULONG state = 0;
  EXPECT_EQ(CallSlot(firmware1, 7, L"it", &state, static_cast<ULONG*>(nullptr), static_cast<BSTR*>(nullptr)), S_OK);
  EXPECT_EQ(LastCall(), "GetFirmwareUpdateStatus it 0 4294967295");
  EXPECT_EQ(CallSlot(firmware1, 8, L"it", ULONG{0}, ULONG{1}, L".bin", ULONG{3}, imageArg, text.put()), S_OK);
  EXPECT_EQ(LastCall(), "BeginFirmwareUpdate it 0 1 .bin 3");
}

// The registry text read independently of the production parser.
std::vector<std::uint8_t> BytesOfRegistryText(const std::string& text) {
  std::string hex;
  for (char c : text) {
    if (c != '-' && c != '{' && c != '}') hex += c;
  }
  std::vector<std::uint8_t> field;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    field.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  // Data1, Data2 and Data3 are little-endian in memory; Data4 keeps its order.
  std::vector<std::uint8_t> bytes = {field[3], field[2], field[1], field[0], field[5], field[4], field[7], field[6]};
  bytes.insert(bytes.end(), field.begin() + 8, field.end());
  return bytes;
}

TEST(InterfaceIidTest, EveryIidHasTheBytesOfItsRegistryText) {
  const struct {
    const char* name;
    IID iid;
    const char* text;
  } kIids[] = {
      {"IUnknown", iid_of<IUnknown>(), "{00000000-0000-0000-C000-000000000046}"},
      {"ItqSysExpertInfo", iid_of<ItqSysExpertInfo>(), "{9C257614-172D-4D5D-81BB-3D4F72BD30A4}"},
      {"ItqSysExpert", iid_of<ItqSysExpert>(), "{B259235B-6978-4402-8910-E19E1295F326}"},
      {"ItqSysExpertPlugPlay", iid_of<ItqSysExpertPlugPlay>(), "{C20E7758-0346-431A-A411-BF7C1E736A60}"},
      {"ItqSysExpertDiagnostic", iid_of<ItqSysExpertDiagnostic>(), "{8862BB0E-7B94-4E93-82EE-B6CF158A6518}"},
      {"ItqSysExpertFirmware", iid_of<ItqSysExpertFirmware>(), "{56493845-09CC-471C-BA01-DA8152FB957C}"},
      {"ItqSysExpertFirmware2", iid_of<ItqSysExpertFirmware2>(), "{CBA9F8CF-4A00-47ED-BB45-42931EB93E9E}"},
      // Ours: the host publishes none for these.
      {"ItqSysPropertyBagCollection", iid_of<ItqSysPropertyBagCollection>(), "{79BC51B4-532E-40BE-92CB-FF237053BDE7}"},
      {"ItqSysPlugPlayNotify", iid_of<ItqSysPlugPlayNotify>(), "{6689D220-8E03-41AB-A1EA-A502284B9E7E}"},
      {"ItqSysFirmwareImage", iid_of<ItqSysFirmwareImage>(), "{792400C4-3C66-4815-8660-EEE1BDBB7D34}"},
  };
  for (const auto& row : kIids) {
    SCOPED_TRACE(row.name);
    const std::vector<std::uint8_t> expected = BytesOfRegistryText(row.text);
    ASSERT_EQ(expected.size(), sizeof(IID));
    EXPECT_EQ(std::memcmp(&row.iid, expected.data(), sizeof(IID)), 0);
  }
}

}  // namespace
}  // namespace comtest
