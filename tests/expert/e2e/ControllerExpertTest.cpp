// The controller expert on its own: status translation, the requests it does not
// support, and discovery happening once, over the simulated driver.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "includes/hostkit/HResultExceptions.h"
#include "source/cQxControllerSysApiExpert.h"
#include "status/QxErrException.h"
#include "tests/driver/SimulatedDriver.h"

namespace {

using nQxControllerSysApiExpert_16_2::cQxControllerSysApiExpert;

// A connected host handler that records nothing: the controller never notifies.
class SilentHandler final : public hostkit::NotificationHandler {
 public:
  void Notify(std::uint32_t, const std::string&) override { ++notifications; }
  void Notify(std::uint32_t, const std::vector<std::string>&) override { ++notifications; }
  bool IsConnected() override { return true; }
  // Both overloads raise the same counter, so one comparison with 0 covers them.
  int notifications = 0;
};

class ControllerExpertTest : public qxtest::SimulatedDriverTest {
 protected:
  // The order of these two members matters. The expert gets a pointer to the handler, so the
  // handler is declared first: it is then constructed before the expert and destroyed after it.
  SilentHandler handler_;
  cQxControllerSysApiExpert expert_{&handler_};
};

// What TranslateException answers for the exception in flight: the HRESULT, or
// the type that propagated.
struct Translation {
  // Holds the returned HRESULT or the code of the exception that propagated; only the field below
  // tells the two apart.
  HRESULT hr = S_OK;
  std::string propagated;
  std::string text = "untouched";
};

// TranslateException is called inside the catch block because it works on the exception being
// handled. The inner try catches what it lets through. If raise throws nothing, the result keeps
// its initial values, S_OK included.
Translation TranslateInFlight(cQxControllerSysApiExpert& expert, const std::function<void()>& raise) {
  Translation t;
  try {
    raise();
  } catch (...) {
    try {
      t.hr = expert.TranslateException(&t.text);
    } catch (const hostkit::HResultException& e) {
      t.propagated = "HResultException";
      t.hr = e.Code();
    } catch (...) {
      t.propagated = "other";
    }
  }
  return t;
}

TEST_F(ControllerExpertTest, PlatformStatusesAreTranslatedAndOthersPropagate) {
  struct Case {
    const char* name;
    std::int32_t status;  // thrown as a platform status when `hostkit` is false
    bool hostkit;
    HRESULT expected;
  };
  // The last row expects the same E_FAIL as two of the others, but through a different path: the
  // host exception leaves TranslateException instead of being turned into a return value. The
  // check of the propagated type is what separates them.
  static constexpr Case kCases[] = {
      {"bad image status", -26938, false, static_cast<HRESULT>(0x80040387)},
      {"software fault", -52003, false, E_FAIL},
      {"feature unsupported", -52002, false, E_NOTIMPL},
      {"discovery status", -26937, false, E_FAIL},
      {"host failure", 0, true, E_FAIL},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Translation t = TranslateInFlight(expert_, [&] {
      if (c.hostkit) QX_THROW(hostkit::FailException);
      QX_THROW_STATUS(c.status, "test");
    });
    EXPECT_EQ(t.hr, c.expected);
    EXPECT_EQ(t.propagated, c.hostkit ? "HResultException" : "");
    EXPECT_EQ(t.text, "untouched");
  }
}

TEST_F(ControllerExpertTest, UnsupportedRequestsRaiseNotImplementedNamingTheExpert) {
  // No item is called "missing", yet the error is "not implemented" and the driver log stays
  // empty. The requests are refused before the name is looked up.
  const std::function<void()> kCalls[] = {
      [&] { expert_.DiagnosticRequest1("missing", 1); },
      [&] {
        std::string text;
        expert_.DiagnosticRequest3("missing", text);
      },
      [&] { expert_.FirmwareRequest1("missing", true, 3); },
      [&] {
        bool result = false;
        expert_.FirmwareRequest3("missing", "a", false, "b", result);
      },
      [&] { expert_.FirmwareRequest4("missing", "a"); },
  };
  int row = 0;
  for (const auto& call : kCalls) {
    SCOPED_TRACE(row++);
    try {
      call();
      ADD_FAILURE() << "no exception";
    } catch (const hostkit::NotImplException& e) {
      ASSERT_NE(e.Payload(), nullptr);
      EXPECT_NE(std::string(e.Payload()).find("\"file\":\"source/cQxControllerSysApiExpert\""), std::string::npos);
    }
  }
  EXPECT_EQ(qxsim_callLogSize(), 0u) << "no discovery happened";
}

TEST_F(ControllerExpertTest, DiscoveryHappensOnceAndTheItemKeepsItsConnection) {
  std::vector<std::string> names;
  expert_.GetItemNames(names);
  expert_.GetItemNames(names);
  // GetItemNames appends to the list it is given, so two calls leave the one name in it twice.
  EXPECT_EQ(names, (std::vector<std::string>(2, "275aa763-ed7c-4e55-8df9-89dab3868dd6")));
  EXPECT_EQ(qxsim_callCount("QXCNTDRV_openController"), 2u) << "one probe, one for the item";
  // Two opens and one controller still open mean that the probe's connection was closed again and
  // the item's was kept.
  EXPECT_EQ(qxsim_openControllerCount(), 1u);
  EXPECT_EQ(handler_.notifications, 0);
}

// This test does not use the fixture, because the expert has to be destroyed within the test body.
// It therefore resets the simulator itself.
TEST(ControllerExpertLifetime, DestroyingTheExpertClosesTheItemConnection) {
  ASSERT_EQ(qxsim_reset(), 0);
  SilentHandler handler;
  {
    cQxControllerSysApiExpert expert(&handler);
    // Asking for the properties is enough to create the item; no call for the names has to come
    // first.
    EXPECT_TRUE(expert.GetItemProperties("275aa763-ed7c-4e55-8df9-89dab3868dd6"));
    EXPECT_EQ(qxsim_openControllerCount(), 1u);
  }
  EXPECT_EQ(qxsim_openControllerCount(), 0u);
}

}  // namespace
