/*
 * Checks the record that holds a status code and a JSON payload, from its buffer up to the calls
 * that fill it. A reallocate function kept in the record provides the buffer; SetCode decides
 * whether a new code is taken, and SetError and MergeFrom touch the payload only if it is. Their
 * return value tells whether the code was taken, while a separate flag tells whether the payload
 * arrived whole. FailingRecord and GrowthAllowance make growth fail at a chosen request, and the
 * allowance is a global that lasts until its guard is destroyed.
 */
#include "status/StatusRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "status/JsonWriter.h"
#include "tests/status/TestReallocate.h"

namespace {

using statustest::FailingRecord;
using statustest::GrowthAllowance;

// Checks the NUL, zero fill and 'J' after the text.
void ExpectLayout(const StatusRecord& record, const std::string& text) {
  ASSERT_NE(record.text, nullptr);
  // The two extra bytes are the NUL after the text and the 'J' at the very end.
  ASSERT_GE(record.capacity, text.size() + 2);
  EXPECT_EQ(std::string(record.text), text);
  // The loop stops before the last byte, which is the marker. The zeros matter because
  // AddIntMember and its siblings receive a position without a capacity, and free room is counted
  // in zero bytes.
  for (std::uint32_t i = static_cast<std::uint32_t>(text.size()); i + 1 < record.capacity; ++i) {
    ASSERT_EQ(record.text[i], '\0') << "at " << i;
  }
  EXPECT_EQ(record.text[record.capacity - 1], 'J');
}

TEST(DefaultReallocate, RoundsUpToPowerOfTwoOfAtLeast512) {
  struct Case {
    const char* name;
    std::uint32_t size;
    std::uint32_t capacity;
  };
  // The capacity doubles from 512 until the size fits, so 513 gives 1024 and 5000 gives 8192. A
  // fresh buffer starts out as an empty object.
  constexpr Case kCases[] = {
      {"one byte", 1, 512},         {"exactly minimum", 512, 512},  {"just above minimum", 513, 1024},
      {"power of two", 4096, 4096}, {"between powers", 5000, 8192},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    StatusRecord record;
    ASSERT_TRUE(DefaultReallocate(&record, row.size));
    EXPECT_EQ(record.capacity, row.capacity);
    ExpectLayout(record, "{}");
  }
}

TEST(DefaultReallocate, KeepsTextWhenGrowingAndFreesAtZero) {
  StatusRecord record;
  ASSERT_TRUE(SetPayload(record, R"({"a":1})"));
  char* before = record.text;
  EXPECT_TRUE(DefaultReallocate(&record, 100));  // within capacity: nothing to do
  EXPECT_EQ(record.text, before);
  // 600 exceeds the 512 bytes in place, so this call has to grow the buffer and carry the text
  // over.
  ASSERT_TRUE(DefaultReallocate(&record, 600));
  EXPECT_EQ(record.capacity, 1024u);
  ExpectLayout(record, R"({"a":1})");
  EXPECT_TRUE(DefaultReallocate(&record, 0));
  EXPECT_EQ(record.text, nullptr);
  EXPECT_EQ(record.capacity, 0u);
}

TEST(DefaultReallocate, RefusesSizesAbove2GiBAndLeavesRecordUnchanged) {
  StatusRecord record;
  // 0x80000000 is 2^31 bytes, exactly 2 GiB, and is already refused.
  EXPECT_FALSE(DefaultReallocate(&record, 0x80000000u));
  EXPECT_EQ(record.text, nullptr);
  EXPECT_EQ(record.capacity, 0u);
}

TEST(SetCode, FirstErrorWinsAndErrorReplacesWarning) {
  struct Case {
    const char* name;
    std::int32_t current;
    std::int32_t offered;
    bool taken;
    std::int32_t result;
  };
  // A code is taken if it is nonzero and the record holds 0, or if it is negative and the record
  // holds a positive one. So -7 replaces 3 but not -5, and 0 is not taken in these rows.
  constexpr Case kCases[] = {
      {"zero on fresh record", 0, 0, false, 0},           {"error on fresh record", 0, -5, true, -5},
      {"warning on fresh record", 0, 3, true, 3},         {"second error ignored", -5, -7, false, -5},
      {"error replaces warning", 3, -7, true, -7},        {"second warning ignored", 3, 5, false, 3},
      {"warning never replaces error", -5, 3, false, -5}, {"zero never clears error", -5, 0, false, -5},
      {"zero never clears warning", 3, 0, false, 3},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    StatusRecord record(row.current);
    ASSERT_TRUE(SetPayload(record, R"({"kept":1})"));
    EXPECT_EQ(SetCode(record, row.offered), row.taken);
    EXPECT_EQ(record.code, row.result);
    // Taking a code drops the payload, because the old text described the old code. A refused code
    // leaves it alone.
    ExpectLayout(record, row.taken ? "{}" : R"({"kept":1})");
  }
}

TEST(SetPayload, NullMeansEmptyObjectAndFailureKeepsOldText) {
  StatusRecord record;
  ASSERT_TRUE(SetPayload(record, nullptr));
  ExpectLayout(record, "{}");

  GrowthAllowance allowance(1);
  StatusRecord failing = FailingRecord();
  ASSERT_TRUE(SetPayload(failing, R"({"a":1})"));
  // The text is 608 characters long and cannot fit into 512 bytes, and the single growth went to
  // the first payload. The old text must survive the failed call.
  const std::string longText = "{\"k\":\"" + std::string(600, 'x') + "\"}";
  EXPECT_FALSE(SetPayload(failing, longText.c_str()));
  ExpectLayout(failing, R"({"a":1})");
}

TEST(MergeFrom, SameReallocateMovesTheBuffer) {
  StatusRecord src(-26938);
  ASSERT_TRUE(SetPayload(src, R"({"line":1})"));
  char* buffer = src.text;
  StatusRecord dst;
  ASSERT_TRUE(SetPayload(dst, R"({"old":1})"));
  bool copied = false;
  ASSERT_TRUE(MergeFrom(dst, src, &copied));
  EXPECT_TRUE(copied);
  EXPECT_EQ(dst.code, -26938);
  // Both records use the default reallocate, so the pointer itself changes hands and the source is
  // left without a buffer. The old payload of dst is replaced.
  EXPECT_EQ(dst.text, buffer);
  EXPECT_EQ(src.text, nullptr);
  EXPECT_EQ(src.capacity, 0u);
}

TEST(MergeFrom, DifferentReallocateCopiesAndReportsCopyFailure) {
  StatusRecord src(-1);
  ASSERT_TRUE(SetPayload(src, R"({"line":1})"));
  {
    // This record has another reallocate function. A buffer has to go back to the function family
    // it came from, so the text is copied and src keeps its own.
    StatusRecord dst = FailingRecord();
    bool copied = false;
    ASSERT_TRUE(MergeFrom(dst, src, &copied));
    EXPECT_TRUE(copied);
    ExpectLayout(dst, R"({"line":1})");
    EXPECT_NE(dst.text, src.text);
    ExpectLayout(src, R"({"line":1})");
  }
  GrowthAllowance allowance(0);
  StatusRecord dst = FailingRecord();
  // Starts as true so that the false below proves that the call wrote the flag. The merge still
  // returns true, because the code was taken even though the payload could not be copied.
  bool copied = true;
  EXPECT_TRUE(MergeFrom(dst, src, &copied));
  EXPECT_FALSE(copied);
  EXPECT_EQ(dst.code, -1);
}

TEST(MergeFrom, CodeNotTakenLeavesBothRecordsAlone) {
  StatusRecord src(-2);
  ASSERT_TRUE(SetPayload(src, R"({"src":1})"));
  StatusRecord dst(-1);
  ASSERT_TRUE(SetPayload(dst, R"({"dst":1})"));
  // The first error stays, so -2 does not replace -1. The flag pointer may be null.
  EXPECT_FALSE(MergeFrom(dst, src, nullptr));
  EXPECT_EQ(dst.code, -1);
  ExpectLayout(dst, R"({"dst":1})");
  ExpectLayout(src, R"({"src":1})");
}

TEST(SetError, WritesMembersInOrder) {
  struct Case {
    const char* name;
    StatusSource source;
    const char* payload;
  };
  // The constant is the last field of StatusSource but the first member of the payload. A null
  // constant or component leaves its member out instead of writing an empty string.
  const Case kCases[] = {
      {"with constant",
       {"source/cControllerDevice", 945, "qxcntsae", "nOSKITS100::tStatus::kSoftwareFault"},
       R"({"error_constant":"nOSKITS100::tStatus::kSoftwareFault","file":"source/cControllerDevice","line":945,"component":"qxcntsae"})"},
      {"without constant",
       {"includes/cCntDrvDynLib", 172, "qxcntsae", nullptr},
       R"({"file":"includes/cCntDrvDynLib","line":172,"component":"qxcntsae"})"},
      {"without component", {"f", 3, nullptr, "c"}, R"({"error_constant":"c","file":"f","line":3})"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    StatusRecord record;
    bool complete = false;
    ASSERT_TRUE(SetError(record, -52003, row.source, &complete));
    EXPECT_TRUE(complete);
    EXPECT_EQ(record.code, -52003);
    ExpectLayout(record, row.payload);
  }
}

TEST(SetError, SourceInfoVariantLeavesOutTheConstant) {
  StatusRecord record;
  ASSERT_TRUE(SetError(record, -26937, SourceInfo{"includes/cCntDrvDynLib", 199, "qxcntsae"}, nullptr));
  ExpectLayout(record, R"({"file":"includes/cCntDrvDynLib","line":199,"component":"qxcntsae"})");
}

TEST(SetError, CodeNotTakenKeepsFirstPayload) {
  StatusRecord record;
  ASSERT_TRUE(SetError(record, -5, StatusSource{"first", 1, "qxcntsae", "A"}, nullptr));
  // Copied into a string, since comparing against the record's own buffer would hide a change.
  const std::string first = record.text;
  bool complete = false;
  EXPECT_FALSE(SetError(record, -7, StatusSource{"second", 2, "qxcntsae", "B"}, &complete));
  EXPECT_EQ(record.code, -5);
  ExpectLayout(record, first);
}

TEST(SetError, AllocationFailureKeepsCodeAndReportsIncompletePayload) {
  GrowthAllowance allowance(0);
  StatusRecord record = FailingRecord();
  bool complete = true;
  // The code matters more than its description: it is stored and true is returned, although no
  // buffer could be allocated.
  EXPECT_TRUE(SetError(record, -52003, StatusSource{"f", 1, "qxcntsae", "c"}, &complete));
  EXPECT_FALSE(complete);
  EXPECT_EQ(record.code, -52003);
  EXPECT_EQ(record.text, nullptr);
}

TEST(SetError, GrowthFailureMidwayLeavesOutTheRestOfTheChain) {
  GrowthAllowance allowance(1);  // the first 512 bytes only
  StatusRecord record = FailingRecord();
  // The name alone is longer than the 512-byte buffer, so inserting the file member needs a growth
  // that is refused. The null position then passes through the remaining calls, so line and
  // component are missing too, although they would have fitted.
  const std::string longFile(600, 'f');
  bool complete = true;
  EXPECT_TRUE(SetError(record, -1, StatusSource{longFile.c_str(), 1, "qxcntsae", "c"}, &complete));
  EXPECT_FALSE(complete);
  ExpectLayout(record, R"({"error_constant":"c"})");
}

TEST(PayloadEnd, ReturnsTopLevelClosingBracketOrNull) {
  struct Case {
    const char* name;
    const char* text;
    int endOffset;  // -1: null
  };
  // Offsets count from 0: in {"a":{"b":1}} the inner bracket is at 11 and the outer one at 12.
  constexpr Case kCases[] = {
      {"empty object", "{}", 1},
      {"nested object", R"({"a":{"b":1}})", 12},
      {"array", "[1,2]", 4},
      {"trailing white space", "{} \n", 1},
      {"not a container", R"("text")", -1},
      {"unterminated", R"({"a":1)", -1},
      {"trailing text", "{}x", -1},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    StatusRecord record;
    // SetPayload accepts the malformed rows as well; PayloadEnd is the call that checks the text.
    ASSERT_TRUE(SetPayload(record, row.text));
    char* end = PayloadEnd(record, 0);
    if (row.endOffset < 0) {
      EXPECT_EQ(end, nullptr);
    } else {
      EXPECT_EQ(end, record.text + row.endOffset);
    }
  }
}

TEST(PayloadEnd, AllocatesForEmptyRecordAndRefusesOversizedRequests) {
  StatusRecord record;
  // The record has no buffer yet, so the call creates one holding {} and returns the bracket at
  // index 1.
  char* end = PayloadEnd(record, 256);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(record.capacity, 512u);
  EXPECT_EQ(end, record.text + 1);
  // Together with the two characters already there the request reaches 0x80000000, the size that
  // DefaultReallocate refuses.
  EXPECT_EQ(PayloadEnd(record, 0x7FFFFFFEu), nullptr);
}

TEST(StatusRecord, MoveTakesTheBuffer) {
  StatusRecord a(-3);
  ASSERT_TRUE(SetPayload(a, "{}"));
  char* buffer = a.text;
  StatusRecord b(std::move(a));
  EXPECT_EQ(b.text, buffer);
  EXPECT_EQ(b.code, -3);
  // The moved-from record must let go of the buffer, or two records would own it.
  EXPECT_EQ(a.text, nullptr);
}

}  // namespace
