/*
 * Builds JSON text in place inside a StatusRecord and compares the whole buffer text after the
 * insertions. A position is a pointer to the closing bracket of the object being filled:
 * PayloadEnd supplies the first one, an Add call inserts in front of it and returns its new place,
 * and StepOut moves to the bracket of the enclosing object. Null stands for failure and passes
 * through later calls, so a chain needs one check at its end. Growth happens through an optional
 * callback with its own argument.
 */
#include "status/JsonWriter.h"

#include <gtest/gtest.h>

#include <string>

#include "status/JsonScanner.h"
#include "status/StatusRecord.h"
#include "tests/status/TestReallocate.h"

namespace {

struct Payload {
  // EXPECT_TRUE is used because the ASSERT macros return from the function and cannot be used in a
  // constructor.
  explicit Payload(const std::string& text) { EXPECT_TRUE(SetPayload(record, text.c_str())); }
  char* End() { return PayloadEnd(record, 0); }
  std::string Text() const { return record.text; }
  StatusRecord record;
};

TEST(JsonWriter, EscapesKeysAndValuesByteByByte) {
  struct Case {
    const char* name;
    const char* value;
    const char* written;
  };
  constexpr Case kCases[] = {
      {"quotation mark", "a\"b", R"("a\"b")"},
      {"backslash", "a\\b", R"("a\\b")"},
      {"backspace", "\b", R"("\b")"},
      {"tab", "\t", R"("\t")"},
      {"newline", "\n", R"("\n")"},
      {"form feed", "\f", R"("\f")"},
      {"carriage return", "\r", R"("\r")"},
      {"other control byte", "\x01", R"("\u0001")"},
      {"unit separator", "\x1f", R"("\u001f")"},
      {"delete", "\x7f", R"("\u007f")"},
      {"solidus unchanged", "a/b", R"("a/b")"},
      {"utf-8 unchanged", "\xC3\xA9\xE2\x82\xAC", "\"\xC3\xA9\xE2\x82\xAC\""},
      {"quote tab and 0x01", "\"\t\x01", R"("\"\t\u0001")"},
      {"empty", "", R"("")"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    // The same bytes are written once as a value and once as a key, in separate records, because
    // both must be escaped alike. The empty row therefore also covers an empty key.
    Payload value("{}");
    ASSERT_NE(AddStringMember(value.End(), "k", row.value), nullptr);
    EXPECT_EQ(value.Text(), std::string("{\"k\":") + row.written + "}");
    Payload key("{}");
    ASSERT_NE(AddStringMember(key.End(), row.value, "v"), nullptr);
    EXPECT_EQ(key.Text(), std::string("{") + row.written + ":\"v\"}");
  }
}

TEST(JsonWriter, WritesCommaOnlyAfterExistingMembers) {
  struct Case {
    const char* name;
    const char* before;
    const char* after;
  };
  // The comma depends on what stands before the closing bracket once white space is skipped. An
  // opening bracket means no comma; in {"a":{}} it is the inner closing bracket, so a comma is
  // due. The white space stays where it was, and the new text follows it.
  constexpr Case kCases[] = {
      {"empty object", "{}", R"({"b":2})"},
      {"empty object with white space", "{ \t\r\n}", "{ \t\r\n\"b\":2}"},
      {"one member", R"({"a":1})", R"({"a":1,"b":2})"},
      {"member then white space", "{\"a\":1 }", "{\"a\":1 ,\"b\":2}"},
      {"nested object member", R"({"a":{}})", R"({"a":{},"b":2})"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    Payload payload(row.before);
    char* end = AddIntMember(payload.End(), "b", 2);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(payload.Text(), row.after);
    EXPECT_EQ(*end, '}');
  }
}

TEST(JsonWriter, WritesNumbersWithoutPadding) {
  Payload payload("{}");
  char* pos = AddIntMember(payload.End(), "i", -52003);
  // INT32_MIN has no positive counterpart in 32 bits, so its digits cannot be found by negating it
  // as an int32_t.
  pos = AddIntMember(pos, "min", INT32_MIN);
  pos = AddUIntMember(pos, "u", 0);
  pos = AddUIntMember(pos, "max", UINT32_MAX);
  ASSERT_NE(pos, nullptr);
  EXPECT_EQ(payload.Text(), R"({"i":-52003,"min":-2147483648,"u":0,"max":4294967295})");
}

TEST(JsonWriter, FillsNestedObjectsAndStepsOut) {
  Payload payload(R"({"error_constant":"oskiterr_invalidParameter"})");
  // The returned position is the bracket of the new inner object, so the next two members land
  // inside it.
  char* pos = AddObjectMember(payload.End(), "qxdynlib_debug");
  ASSERT_NE(pos, nullptr);
  EXPECT_EQ(*pos, '}');
  pos = AddStringMember(pos, "debug", "failed to get symbol");
  pos = AddStringMember(pos, "qxdynlib_symbol", "QXCNTDRV_openController");
  // Without StepOut, internal_error would become a member of qxdynlib_debug instead of its
  // sibling.
  pos = AddObjectMember(StepOut(pos), "internal_error");
  pos = AddStringMember(pos, "api", "dlerror");
  pos = AddStringMember(pos, "string", "");
  pos = StepOut(pos);
  ASSERT_NE(pos, nullptr);
  // After the last StepOut the position must be the outermost bracket, which is the last character
  // of the text.
  EXPECT_EQ(pos, payload.record.text + payload.Text().size() - 1);
  EXPECT_EQ(payload.Text(),
            R"({"error_constant":"oskiterr_invalidParameter","qxdynlib_debug":{"debug":"failed to get symbol",)"
            R"("qxdynlib_symbol":"QXCNTDRV_openController"},"internal_error":{"api":"dlerror","string":""}})");
}

TEST(JsonWriter, NullPositionStaysNull) {
  int calls = 0;
  // The lambda captures nothing, so that it converts to a plain function pointer; the counter
  // reaches it through the void pointer argument. It must stay at 0, since there is no buffer to
  // grow for a null position.
  auto countingGrow = [](char*, void* arg) -> char* {
    ++*static_cast<int*>(arg);
    return nullptr;
  };
  EXPECT_EQ(AddStringMember(nullptr, "k", "v"), nullptr);
  EXPECT_EQ(AddIntMember(nullptr, "k", 1), nullptr);
  EXPECT_EQ(AddUIntMember(nullptr, "k", 1u), nullptr);
  EXPECT_EQ(AddObjectMember(nullptr, "k"), nullptr);
  EXPECT_EQ(AddStringMember(nullptr, "k", "v", countingGrow, &calls), nullptr);
  EXPECT_EQ(AddObjectMember(nullptr, "k", countingGrow, &calls), nullptr);
  EXPECT_EQ(StepOut(nullptr), nullptr);
  EXPECT_EQ(calls, 0);
}

// In a 512-byte buffer a text of length L leaves 510 - L zero bytes; ,"b":1 needs 6.
TEST(JsonWriter, ChecksFreeRoomBeforeWriting) {
  struct Case {
    const char* name;
    std::size_t textLength;
    bool fits;
  };
  constexpr Case kCases[] = {
      {"exactly enough room", 504, true},
      {"one byte short", 505, false},
      {"full buffer", 510, false},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    // The fixed characters around the filler number 8, six in front and two behind, so the text
    // comes out at exactly textLength.
    const std::string text = "{\"a\":\"" + std::string(row.textLength - 8, 'x') + "\"}";
    ASSERT_EQ(text.size(), row.textLength);
    Payload payload(text);
    ASSERT_EQ(payload.record.capacity, 512u);
    char* end = AddIntMember(payload.End(), "b", 1);
    EXPECT_EQ(end != nullptr, row.fits);
    // At length 504 there are 6 free bytes and the result is 510 long, leaving the NUL and the
    // 'J'. At 505 only 5 are free, and the text must stay as it was, with no partly written
    // member.
    EXPECT_EQ(payload.Text(), row.fits ? text.substr(0, text.size() - 1) + ",\"b\":1}" : text);
    // The last byte of the buffer holds the marker; a write that ran too far would replace it.
    EXPECT_EQ(payload.record.text[511], 'J');
  }
}

TEST(JsonWriter, GrowRecordDoublesTo1024AndKeepsAllMembers) {
  StatusRecord record;
  char* pos = PayloadEnd(record, 0);
  std::string expected = "{";
  for (int i = 0; i < 30; ++i) {
    const std::string key = "member" + std::to_string(i);
    // Growing may move the buffer, so the old position must not be used again; the loop carries on
    // with the returned one.
    pos = AddStringMember(pos, key.c_str(), "value-value", GrowRecord, &record);
    expected += (i ? "," : "") + ("\"" + key + "\":\"value-value\"");
  }
  expected += "}";
  ASSERT_NE(pos, nullptr);
  ASSERT_GT(expected.size(), 512u);
  // The 30 members and the two brackets come to 741 characters, so a single doubling from 512 is
  // enough.
  EXPECT_EQ(record.capacity, 1024u);
  EXPECT_EQ(std::string(record.text), expected);
  EXPECT_EQ(record.text[1023], 'J');
  // Scanning the current buffer must lead to the same address, which shows that the position was
  // carried over into the grown buffer.
  EXPECT_EQ(qxjson::FindContainerEnd(record.text, record.text + expected.size()), pos);
}

TEST(JsonWriter, GrowthFailureLeavesTextUnchanged) {
  // The one growth granted is spent on the first 512 bytes, which PayloadEnd asks for; the small
  // member fits without another.
  statustest::GrowthAllowance allowance(1);
  StatusRecord record = statustest::FailingRecord();
  char* pos = PayloadEnd(record, 0);
  pos = AddStringMember(pos, "small", "1", GrowRecord, &record);
  ASSERT_NE(pos, nullptr);
  const std::string big(600, 'x');
  EXPECT_EQ(AddStringMember(pos, "big", big.c_str(), GrowRecord, &record), nullptr);
  EXPECT_EQ(std::string(record.text), R"({"small":"1"})");
  EXPECT_EQ(record.capacity, 512u);
}

TEST(JsonWriter, GrowCallbackThatAddsNoRoomEndsTheInsertion) {
  StatusRecord record;
  char* pos = PayloadEnd(record, 0);
  // Returns a valid position but adds no room. The writer has to measure again after the callback
  // and give up; trusting the non-null result would overrun the buffer, and retrying would not
  // end.
  auto noGrowth = [](char* at, void*) -> char* { return at; };
  const std::string big(600, 'x');
  EXPECT_EQ(AddStringMember(pos, "big", big.c_str(), noGrowth, nullptr), nullptr);
  EXPECT_EQ(std::string(record.text), "{}");
}

}  // namespace
