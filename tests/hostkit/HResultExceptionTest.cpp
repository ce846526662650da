/*
 * Checks what an exception carries from the place it is raised to the place it is caught: an
 * HRESULT, a message and a JSON payload naming the source location. The tests cover the exact
 * payload text, the code belonging to each class, and copying. The message stays empty unless
 * SetMessage fills it, so the location is found through Payload and not through what().
 */
#include "includes/hostkit/HResultException.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "includes/hostkit/HResultExceptions.h"

namespace {

using hostkit::HResultException;

TEST(HResultException, PayloadNamesRaiseSite) {
  try {
    // The line is given by hand, so the payload expected below stays the same when code above it
    // moves.
    QX_THROW_AT(hostkit::NotImplException, 281);
  } catch (const HResultException& e) {
    EXPECT_EQ(e.Code(), E_NOTIMPL);
    EXPECT_STREQ(e.what(), "");
    ASSERT_NE(e.Payload(), nullptr);
    EXPECT_STREQ(e.Payload(), R"({"file":"tests/hostkit/HResultExceptionTest","line":281,"component":"qxcntsae"})");
  }
}

TEST(HResultException, NullComponentLeavesItOut) {
  // A null component drops the whole key from the JSON instead of writing an empty or null value.
  const HResultException e(E_FAIL, SourceInfo{"source/cQxControllerSysApiExpert", 7, nullptr});
  EXPECT_STREQ(e.Payload(), R"({"file":"source/cQxControllerSysApiExpert","line":7})");
}

TEST(HResultException, EveryClassCarriesItsHResult) {
  struct Case {
    const char* name;
    std::function<void()> raise;
    HRESULT hr;
  };
  // Each row wraps its throw in a lambda, so one loop can run them all. The first row throws the
  // base class with a code of its own, while the others rely on the code built into their class.
  const Case kCases[] = {
      {"HResultException", [] { throw HResultException(QX_E_0383, QX_HERE); }, QX_E_0383},
      {"NotImpl", [] { QX_THROW(hostkit::NotImplException); }, hostapi::Hr(0x80004001)},
      {"Fail", [] { QX_THROW(hostkit::FailException); }, hostapi::Hr(0x80004005)},
      {"Unexpected", [] { QX_THROW(hostkit::UnexpectedException); }, hostapi::Hr(0x8000FFFF)},
      {"InvalidArg", [] { QX_THROW(hostkit::InvalidArgException); }, hostapi::Hr(0x80070057)},
      {"ItemNotExist", [] { QX_THROW(hostkit::ItemNotExistException); }, hostapi::Hr(0x80040375)},
      {"InvalidMode", [] { QX_THROW(hostkit::InvalidModeException); }, hostapi::Hr(0x80040376)},
      {"RefreshPending", [] { QX_THROW(hostkit::RefreshPendingException); }, hostapi::Hr(0x80040377)},
      {"UriUnauthorized", [] { QX_THROW(hostkit::UriUnauthorizedException); }, hostapi::Hr(0x8004037D)},
      {"FirmwareWrongState", [] { QX_THROW(hostkit::FirmwareWrongStateException); }, hostapi::Hr(0x80040385)},
      {"FirmwareWrongItem", [] { QX_THROW(hostkit::FirmwareWrongItemException); }, hostapi::Hr(0x80040386)},
      {"FirmwareBadImage", [] { QX_THROW(hostkit::FirmwareBadImageException); }, hostapi::Hr(0x80040387)},
      {"FirmwareBadVersion", [] { QX_THROW(hostkit::FirmwareBadVersionException); }, hostapi::Hr(0x80040388)},
      {"FirmwareOlderVersion", [] { QX_THROW(hostkit::FirmwareOlderVersionException); }, hostapi::Hr(0x80040389)},
      {"FirmwareNewerVersion", [] { QX_THROW(hostkit::FirmwareNewerVersionException); }, hostapi::Hr(0x80040392)},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    try {
      row.raise();
      // Reached only when the row threw nothing. It records a failure and lets the remaining rows
      // run.
      ADD_FAILURE() << "nothing raised";
    } catch (const std::exception& e) {
      // Catching std::exception and casting down shows that a handler knowing only the standard
      // base still receives these errors.
      const auto* hrError = dynamic_cast<const HResultException*>(&e);
      ASSERT_NE(hrError, nullptr);
      EXPECT_EQ(hrError->Code(), row.hr);
      EXPECT_STREQ(e.what(), "");
      const std::string payload = hrError->Payload();
      // The raise line differs per row, so only the text before and after the number is compared.
      // With position 0, rfind matches at the start of the payload alone.
      EXPECT_EQ(payload.rfind(R"({"file":"tests/hostkit/HResultExceptionTest","line":)", 0), 0u) << payload;
      EXPECT_NE(payload.find(R"(,"component":"qxcntsae"})"), std::string::npos) << payload;
    }
  }
}

TEST(HResultException, CopyOwnsItsOwnPayloadAndMessage) {
  HResultException original(E_FAIL, SourceInfo{"f", 1, "qxcntsae"});
  original.SetMessage("driver said no");
  const HResultException copy(original);
  EXPECT_EQ(copy.Code(), E_FAIL);
  EXPECT_STREQ(copy.what(), "driver said no");
  EXPECT_STREQ(copy.Payload(), original.Payload());
  // This compares addresses, where the check above compares text. A shared buffer could dangle
  // once the original is destroyed.
  EXPECT_NE(copy.Payload(), original.Payload());
}

}  // namespace
