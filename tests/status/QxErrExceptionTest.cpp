/*
 * Checks how a StatusRecord turns into a C++ exception that carries its code and its JSON payload.
 * The exception takes the buffer out of the record, and what() returns that text, or an empty
 * string when there is none. ThrowStatus and the macro build the payload from the source position
 * first.
 */
#include "status/QxErrException.h"

#include <gtest/gtest.h>

#include <string>

#include "status/StatusNames.h"

namespace {

TEST(QxErrException, TakesOverTheRecordsBuffer) {
  StatusRecord record(-26938);
  ASSERT_TRUE(SetPayload(record, R"({"line":1})"));
  const char* buffer = record.text;
  const qxerr::Exception e(record);
  EXPECT_EQ(e.Code(), -26938);
  EXPECT_EQ(e.Payload(), buffer);
  EXPECT_STREQ(e.what(), R"({"line":1})");
  // The record has given its buffer away, so the text now has a single owner.
  EXPECT_EQ(record.text, nullptr);
}

TEST(QxErrException, WithoutPayloadWhatIsEmpty) {
  StatusRecord record(-1);
  const qxerr::Exception e(record);
  EXPECT_EQ(e.Payload(), nullptr);
  EXPECT_STREQ(e.what(), "");
  const qxerr::ExceptionBase& base = e;
  EXPECT_STREQ(base.what(), "");
}

TEST(QxErrException, ThrowStatusWritesTheNamedConstant) {
  try {
    QX_THROW_STATUS_AT(nOSKITS100::tStatus::kSoftwareFault, qxstatus::kSoftwareFaultName, 77);
  } catch (const std::exception& e) {
    // The handler sees a std::exception; the cast finds the code through the object's dynamic
    // type.
    const auto* status = dynamic_cast<const qxerr::ExceptionBase*>(&e);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->Code(), -52003);
    EXPECT_STREQ(e.what(), R"({"error_constant":"nOSKITS100::tStatus::kSoftwareFault",)"
                           R"("file":"tests/status/QxErrExceptionTest","line":77,"component":"qxcntsae"})");
    EXPECT_STREQ(status->what(), e.what());
  }
}

TEST(QxErrException, ThrowStatusWithoutConstantLeavesItOut) {
  try {
    qxerr::ThrowStatus(-26937, SourceInfo{"includes/cCntDrvDynLib", 172, "qxcntsae"}, nullptr);
  } catch (const qxerr::Exception& e) {
    EXPECT_STREQ(e.what(), R"({"file":"includes/cCntDrvDynLib","line":172,"component":"qxcntsae"})");
  }
}

TEST(QxErrException, CopyOwnsItsOwnPayload) {
  StatusRecord record(-5);
  ASSERT_TRUE(SetPayload(record, R"({"a":1})"));
  const qxerr::Exception original(record);
  const qxerr::Exception copy(original);
  EXPECT_EQ(copy.Code(), -5);
  EXPECT_STREQ(copy.what(), original.what());
  // Equal text at different addresses shows a deep copy. The language may copy an exception object
  // while throwing or catching, so neither copy may depend on the other's buffer.
  EXPECT_NE(copy.Payload(), original.Payload());
}

}  // namespace
