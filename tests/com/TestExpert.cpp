#include "tests/com/TestExpert.h"

#include <new>
#include <stdexcept>

#include "includes/hostkit/CQXComObject.h"
#include "includes/hostkit/HResultException.h"
#include "includes/hostkit/TranslateStatus.h"
#include "propertybag/CtqDynamicPropertyBag.h"
#include "status/QxErrException.h"

namespace comtest {

namespace {

struct ForeignFailure {};

hostkit::PropertyBagPtr MakeBag() {
  CQXComObject<CtqDynamicPropertyBag>* raw = nullptr;
  if (FAILED(CQXComObject<CtqDynamicPropertyBag>::CreateInstance(&raw))) throw std::bad_alloc();
  raw->AddRef();
  hostkit::PropertyBagPtr bag = hostkit::PropertyBagPtr::Adopt(raw);
  for (std::uint32_t tag : Script().publishedTags) bag->SetUInt(tag, tag);
  return bag;
}

}  // namespace

TestExpertScript& Script() {
  static TestExpertScript script;
  return script;
}

TestExpert::TestExpert(hostkit::NotificationHandler* hostHandler) : hostHandler_(hostHandler) {
  ++Script().constructed;
}
TestExpert::~TestExpert() { ++Script().destroyed; }

void TestExpert::Enter(const std::string& call) {
  TestExpertScript& script = Script();
  script.calls.push_back(call);
  const auto found = script.raises.find(call);
  if (found == script.raises.end()) return;
  const Raise raise = found->second;
  switch (raise.kind) {
    case RaiseKind::kHResult:
      throw hostkit::HResultException(raise.value, QX_HERE);
    case RaiseKind::kInt:
      throw static_cast<int>(raise.value);
    case RaiseKind::kBadAlloc:
      throw std::bad_alloc();
    case RaiseKind::kStatus:
      QX_THROW_STATUS(raise.value, nullptr);
    case RaiseKind::kStdException:
      throw std::runtime_error("scripted");
    case RaiseKind::kForeign:
      throw ForeignFailure{};
  }
}

void TestExpert::GetExpertId(GUID* id) {
  Enter("GetExpertId");
  *id = hostapi::ParseGuid("01234567-89AB-CDEF-0123-456789ABCDEF");
}
std::string TestExpert::GetExpertName() {
  Enter("GetExpertName");
  return "TEST-EXPERT";
}
std::string TestExpert::GetExpertVersion() {
  Enter("GetExpertVersion");
  return "1.2";
}
void TestExpert::GetItemNames(std::vector<std::string>& names) {
  Enter("GetItemNames");
  names.insert(names.end(), Script().items.begin(), Script().items.end());
}
void TestExpert::GetAllItemProperties(std::vector<hostkit::PropertyBagPtr>& bags) {
  Enter("GetAllItemProperties");
  for (std::size_t i = 0; i < Script().items.size(); ++i) bags.push_back(MakeBag());
}
hostkit::PropertyBagPtr TestExpert::GetItemProperties(const std::string& item) {
  Enter("GetItemProperties " + item);
  return MakeBag();
}
hostkit::PropertyBagPtr TestExpert::GetItemPropertiesForTags(const std::string& item,
                                                             const std::vector<std::uint32_t>& tags, bool background) {
  Enter("GetItemPropertiesForTags " + item + " " + std::to_string(tags.size()) + (background ? " bg" : " fg"));
  return MakeBag();
}
void TestExpert::DiagnosticRequest1(const std::string& item, std::uint32_t value) {
  Enter("DiagnosticRequest1 " + item + " " + std::to_string(value));
}
void TestExpert::SelfTest(const std::string& item, std::uint32_t mode, std::string& result) {
  Enter("SelfTest " + std::to_string(mode));
  result = Script().selfTestText + " " + item + " " + std::to_string(mode);
}
void TestExpert::DiagnosticRequest3(const std::string& item, std::string& text) {
  Enter("DiagnosticRequest3 " + item);
  text = "diagnosis";
}
std::string TestExpert::BeginFirmwareUpdate(const std::string& item, bool flag, std::uint32_t kind,
                                            const std::string& fileType, std::uint32_t value, IUnknown* image) {
  Enter("BeginFirmwareUpdate " + item + (flag ? " 1 " : " 0 ") + std::to_string(kind) + " " + fileType + " " +
        std::to_string(value));
  image->AddRef();
  Script().imageRefsDuringCall = image->Release();
  return Script().token;
}
void TestExpert::UpdateFirmware(const std::string& item, const std::string& token, bool flag, const std::string& path,
                                IUnknown* image, bool& skipped) {
  Enter("UpdateFirmware " + item + " " + token + (flag ? " 1 " : " 0 ") + path);
  image->AddRef();
  Script().imageRefsDuringCall = image->Release();
  skipped = Script().skipUpdate;
}
void TestExpert::FirmwareRequest3(const std::string& item, const std::string& text1, bool flag,
                                  const std::string& text2, bool& result) {
  Enter("FirmwareRequest3 " + item + " " + text1 + (flag ? " 1 " : " 0 ") + text2);
  result = true;
}
void TestExpert::FirmwareRequest4(const std::string& item, const std::string& text) {
  Enter("FirmwareRequest4 " + item + " " + text);
}
void TestExpert::GetFirmwareUpdateStatus(const std::string& item, std::uint32_t& state, std::uint32_t& progress,
                                         std::string& text) {
  Enter("GetFirmwareUpdateStatus " + item + " " + std::to_string(state) + " " + std::to_string(progress));
  state = 4;
  text = "reboot";
}
void* TestExpert::FirmwareRequest1(const std::string& item, bool flag, std::uint32_t value) {
  Enter("FirmwareRequest1 " + item + (flag ? " 1 " : " 0 ") + std::to_string(value));
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x5A5A));
}

HRESULT TestExpert::TranslateException(std::string* text) {
  try {
    throw;
  } catch (const qxerr::Exception& e) {
    if (text != nullptr) *text = Script().translatedText;
    return hostkit::TranslateStatus(e.Code());
  }
}

}  // namespace comtest
