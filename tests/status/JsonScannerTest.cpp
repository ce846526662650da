/*
 * Runs qxjson::FindContainerEnd over short texts and compares the pointer it returns with the
 * place of the closing bracket. The function takes a half-open range, and null means that the
 * range does not hold one complete object or array. Two tables cover accepted and rejected texts;
 * two further tests cover the end of the range and the nesting depth.
 */
#include "status/JsonScanner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(JsonScanner, AcceptsContainersOfTheGrammar) {
  constexpr const char* kAccepted[] = {
      "{}",
      "[]",
      R"({"a":1})",
      R"({ "a" : 1 , "b" : [ 1 , -2.5 , 3e10 , 4.0E-2 , 5e+1 ] })",
      R"({"s":"\" \\ \/ \b \f \n \r \t \u00e9 \uABCD"})",
      R"({"t":true,"f":false,"n":null})",
      R"([{"a":{"b":{"c":[[]]}}}])",
      "{\"utf8\":\"\xC3\xA9\"}",
      "{\t\r\n}",
      "[0]",
  };
  for (const char* text : kAccepted) {
    SCOPED_TRACE(text);
    const std::size_t n = std::strlen(text);
    const char* end = qxjson::FindContainerEnd(text, text + n);
    ASSERT_NE(end, nullptr);
    // The expected end is the last character that is not white space, for example index 6 in
    // {"a":1}.
    const std::size_t last = std::string(text).find_last_not_of(" \t\r\n");
    EXPECT_EQ(end, text + last);
  }
}

TEST(JsonScanner, RejectsEverythingElse) {
  constexpr const char* kRejected[] = {
      "",
      " {}",  // must start with the bracket
      "\"text\"",
      "1",
      "{",
      R"({"a":1)",
      R"({"a":1,})",  // comma before the closing bracket
      "[1,]",
      R"({"a" 1})",        // missing colon
      R"({"a":1 "b":2})",  // missing comma
      "[1 2]",
      R"({a:1})",          // unquoted key
      R"({"a":"x)",        // string ends early
      "{\"a\":\"\x01\"}",  // raw control character
      R"({"a":"\x"})",     // unknown escape
      R"({"a":"\u12"})",
      R"({"a":tru})",
      R"({"a":-})",
      R"({"a":1.})",
      R"({"a":1e})",
      R"({"a":1]})",  // mismatched bracket
      "{}x",
      "{}{}",
  };
  for (const char* text : kRejected) {
    SCOPED_TRACE(text);
    EXPECT_EQ(qxjson::FindContainerEnd(text, text + std::strlen(text)), nullptr);
  }
}

TEST(JsonScanner, StaysWithinItsBounds) {
  // The closing bracket is at index 6. A range of 7 bytes includes it and hides the garbage; a
  // range of 6 leaves it out, so the result must be null even though the bracket follows in
  // memory.
  const std::string text = R"({"a":1}garbage)";
  EXPECT_EQ(qxjson::FindContainerEnd(text.data(), text.data() + 7), text.data() + 6);
  EXPECT_EQ(qxjson::FindContainerEnd(text.data(), text.data() + 6), nullptr);
}

TEST(JsonScanner, RefusesNestingDeeperThanItCanAfford) {
  // Both texts are balanced, so depth alone decides between null and a result.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_EQ(qxjson::FindContainerEnd(deep.data(), deep.data() + deep.size()), nullptr);
  const std::string shallow = std::string(100, '[') + std::string(100, ']');
  EXPECT_NE(qxjson::FindContainerEnd(shallow.data(), shallow.data() + shallow.size()), nullptr);
}

}  // namespace
