// The boundary's one failure mapping: by type without an expert, through the
// expert's translation with one.
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <boost/lexical_cast.hpp>

#include "hostapi/BStr.h"
#include "includes/hostkit/Expert.h"
#include "includes/hostkit/HResultExceptions.h"
#include "includes/hostkit/HandleException.h"
#include "includes/hostkit/TranslateStatus.h"
#include "qx/util/Exception.h"
#include "status/QxErrException.h"

namespace comtest {
namespace {

// Not derived from any exception class, so only a catch-all handler can receive it.
struct Unrelated {};

// Raises the case's exception and returns what the mapping makes of it. HandleException gets no
// exception argument and works on the one being handled, so it has to be called from inside the
// catch block.
HRESULT Handle(const std::function<void()>& raise, hostkit::Expert* expert, BSTR* message) {
  try {
    raise();
  } catch (...) {
    return hostkit::HandleException(expert, message);
  }
  // Reached only when raise returned normally. Without this, such a case would just look like an
  // S_OK result.
  ADD_FAILURE() << "the case did not raise";
  return S_OK;
}

// One exception and the code it must become. raise is a function because the same row is thrown
// several times, by more than one test.
struct Case {
  const char* name;
  std::function<void()> raise;
  HRESULT expected;
};

// Codes carried by the exception itself survive: 0x8007001F comes back unchanged, and so does a
// negative int. "12x" is not a complete number, so lexical_cast throws. The status -26938 has no
// code of its own for the host, so without a translation it ends as E_FAIL.
const Case kByType[] = {
    {"bad_alloc", [] { throw std::bad_alloc(); }, E_OUTOFMEMORY},
    {"NotImplException", [] { QX_THROW(hostkit::NotImplException); }, E_NOTIMPL},
    {"ItemNotExistException", [] { QX_THROW(hostkit::ItemNotExistException); }, QX_E_ITEM_NOT_EXIST},
    {"FirmwareBadImageException", [] { QX_THROW(hostkit::FirmwareBadImageException); }, QX_E_FW_BAD_IMAGE},
    {"HResultException with any code", [] { throw hostkit::HResultException(hostapi::Hr(0x8007001F), QX_HERE); },
     hostapi::Hr(0x8007001F)},
    {"runtime_error", [] { throw std::runtime_error("x"); }, E_FAIL},
    {"qx::util exception", [] { throw qx::util::exception::OutOfRange(__FILE__, __LINE__); }, E_FAIL},
    {"failed number conversion", [] { (void)boost::lexical_cast<unsigned>("12x"); }, E_FAIL},
    {"status exception without translation", [] { QX_THROW_STATUS(-26938, nullptr); }, E_FAIL},
    {"int HRESULT", [] { throw static_cast<int>(QX_E_REFRESH_PENDING); }, QX_E_REFRESH_PENDING},
    // A non-negative value would turn a failure into success.
    {"int 0", [] { throw 0; }, E_FAIL},
    {"int S_FALSE", [] { throw 1; }, E_FAIL},
    {"unrelated type", [] { throw Unrelated{}; }, E_FAIL},
    {"text", [] { throw "text"; }, E_FAIL},
};

// Runs each case twice, with and without a place for the message. The code must be the same both
// times, and the message must stay null because there is no expert to supply a text.
TEST(HandleExceptionTest, WithoutAnExpertMapsByTypeAndWritesNoMessage) {
  for (const Case& row : kByType) {
    SCOPED_TRACE(row.name);
    BSTR message = nullptr;
    EXPECT_EQ(Handle(row.raise, nullptr, &message), row.expected);
    EXPECT_EQ(message, nullptr);
    EXPECT_EQ(Handle(row.raise, nullptr, nullptr), row.expected);
  }
}

// Translates platform statuses, with a text; leaves everything else alone.
class TranslatingExpert : public hostkit::Expert {
 public:
  std::string text = "from the expert";
  // Counts how often the expert was asked, so a test can tell that the mapping went through it.
  int translations = 0;

  // Rethrows the exception being handled and catches only the platform's status type. Everything
  // else leaves this method again as an exception, which is how the expert declines it and the
  // mapping by type takes over.
  HRESULT TranslateException(std::string* out) override {
    ++translations;
    try {
      // Needs an exception in flight. Called outside a handler, it would end the program.
      throw;
    } catch (const qxerr::Exception& e) {
      // The text is optional, the code is returned either way.
      if (out != nullptr) *out = text;
      return hostkit::TranslateStatus(e.Code());
    }
  }

  // The remaining overrides do nothing, as these tests only use the translation.
  void GetExpertId(GUID*) override {}
  std::string GetExpertName() override { return {}; }
  std::string GetExpertVersion() override { return {}; }
  void GetItemNames(std::vector<std::string>&) override {}
  void GetAllItemProperties(std::vector<hostkit::PropertyBagPtr>&) override {}
  hostkit::PropertyBagPtr GetItemProperties(const std::string&) override { return {}; }
  hostkit::PropertyBagPtr GetItemPropertiesForTags(const std::string&, const std::vector<std::uint32_t>&,
                                                   bool) override {
    return {};
  }
  void DiagnosticRequest1(const std::string&, std::uint32_t) override {}
  void SelfTest(const std::string&, std::uint32_t, std::string&) override {}
  void DiagnosticRequest3(const std::string&, std::string&) override {}
  std::string BeginFirmwareUpdate(const std::string&, bool, std::uint32_t, const std::string&, std::uint32_t,
                                  IUnknown*) override {
    return {};
  }
  void UpdateFirmware(const std::string&, const std::string&, bool, const std::string&, IUnknown*, bool&) override {}
  void FirmwareRequest3(const std::string&, const std::string&, bool, const std::string&, bool&) override {}
  void FirmwareRequest4(const std::string&, const std::string&) override {}
  void GetFirmwareUpdateStatus(const std::string&, std::uint32_t&, std::uint32_t&, std::string&) override {}
};

// With an expert present, exceptions it declines must give the same codes as without one.
TEST(HandleExceptionTest, ExceptionsTheExpertLeavesAloneAreMappedByTypeWithoutMessage) {
  TranslatingExpert expert;
  for (const Case& row : kByType) {
    // This expert does translate the status in that row, to QX_E_FW_BAD_IMAGE instead of the
    // E_FAIL in the table. The next test covers it.
    if (std::string(row.name) == "status exception without translation") continue;
    SCOPED_TRACE(row.name);
    BSTR message = nullptr;
    EXPECT_EQ(Handle(row.raise, &expert, &message), row.expected);
    EXPECT_EQ(message, nullptr);
  }
  // Without this check the test would also pass if the expert were never asked.
  EXPECT_GT(expert.translations, 0);
}

TEST(HandleExceptionTest, TranslatedFailureFillsTheMessage) {
  TranslatingExpert expert;
  const auto raiseStatus = [] { QX_THROW_STATUS(-26938, nullptr); };
  hostapi::BStrHolder message;
  // -26938 is translated to the bad image code, and the expert's text is returned with it.
  EXPECT_EQ(Handle(raiseStatus, &expert, message.put()), QX_E_FW_BAD_IMAGE);
  ASSERT_NE(message.get(), nullptr);
  EXPECT_EQ(std::wstring(message.get()), L"from the expert");

  // An empty text still gives a string, not a null pointer.
  expert.text.clear();
  EXPECT_EQ(Handle(raiseStatus, &expert, message.put()), QX_E_FW_BAD_IMAGE);
  ASSERT_NE(message.get(), nullptr);
  EXPECT_EQ(message.length(), 0u);

  // A missing message pointer must not change the code.
  EXPECT_EQ(Handle(raiseStatus, &expert, nullptr), QX_E_FW_BAD_IMAGE);
  // The expert handles -1 as well, but TranslateStatus turns it into the general failure.
  EXPECT_EQ(Handle([] { QX_THROW_STATUS(-1, nullptr); }, &expert, nullptr), E_FAIL);
}

// Calls the base class's own TranslateException by its qualified name, which skips the override
// inherited from TranslatingExpert.
TEST(HandleExceptionTest, DefaultTranslationLeavesEveryExceptionToTheTypeMapping) {
  struct PlainExpert : TranslatingExpert {
    HRESULT TranslateException(std::string* out) override { return hostkit::Expert::TranslateException(out); }
  } expert;
  BSTR message = nullptr;
  // The same status gave QX_E_FW_BAD_IMAGE in the previous test. Left to the type mapping it
  // becomes E_FAIL, while the int keeps its own code.
  EXPECT_EQ(Handle([] { QX_THROW_STATUS(-26938, nullptr); }, &expert, &message), E_FAIL);
  EXPECT_EQ(Handle([] { throw static_cast<int>(QX_E_FW_WRONG_STATE); }, &expert, &message), QX_E_FW_WRONG_STATE);
  // Checked after both calls: neither failure was translated, so neither wrote a text.
  EXPECT_EQ(message, nullptr);
}

}  // namespace
}  // namespace comtest
