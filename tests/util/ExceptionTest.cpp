/*
 * Raises exceptions from a table of lambdas, catches them as std::exception and compares text and
 * code. A second test checks the source position that the throwing macro stores in the exception.
 */
#include "qx/util/Exception.h"

#include <gtest/gtest.h>

#include <functional>

namespace qx::util::exception {
namespace {

struct ExceptionCase {
  const char* name;
  std::function<void()> raise;
  const char* what;
  std::uint32_t code;
};

TEST(UtilException, EachClassHasItsTextAndCode) {
  // OutOfRange2 is thrown directly because it takes its own file, line and text. It shares code
  // 0x8ABC7007 with OutOfRange, so the code alone does not tell the two apart.
  const ExceptionCase cases[] = {
      {"Exception", [] { QX_UTIL_THROW(Exception); }, "unspecified exception", 0xFFFFFFFFu},
      {"OutOfRange", [] { QX_UTIL_THROW(OutOfRange); }, "Out of range", 0x8ABC7007u},
      {"OutOfRange2", [] { throw OutOfRange2(QX_FILE, 1, "index 7 past 3"); }, "index 7 past 3", 0x8ABC7007u},
      {"InvalidArgument", [] { QX_UTIL_THROW(InvalidArgument); }, "Invalid argument(s)", 0x8ABC700Fu},
      {"InvalidOperation", [] { QX_UTIL_THROW(InvalidOperation); }, "Invalid operation", 0x8ABC700Eu},
      {"BufferOverflow", [] { QX_UTIL_THROW(BufferOverflow); }, "Buffer overflowed", 0x8ABC7017u},
      {"InvalidLocale", [] { QX_UTIL_THROW(InvalidLocale); }, "Invalid locale", 0x8ABC7024u},
      {"InvalidSequence", [] { QX_UTIL_THROW(InvalidSequence); }, "Invalid UTF8 encoding sequence", 0x8ABC7030u},
      {"UnableToConvert", [] { QX_UTIL_THROW(UnableToConvert); }, "Unable to convert.", 0x8ABC7034u},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    try {
      row.raise();
      ADD_FAILURE() << "nothing raised";
    } catch (const std::exception& std) {
      EXPECT_STREQ(std.what(), row.what);
      const auto* base = dynamic_cast<const Exception*>(&std);
      // The assertion leaves the whole test on failure, which keeps the next line from
      // dereferencing null but also skips the remaining rows.
      ASSERT_NE(base, nullptr);
      EXPECT_EQ(base->ErrorCode(), row.code);
    }
  }
}

TEST(UtilException, RecordsTheRaisingFileAndLine) {
  // The offset must match the distance to the throw, so a line added between them breaks the test.
  const std::uint32_t line = __LINE__ + 2;
  try {
    QX_UTIL_THROW(InvalidOperation);
  } catch (const Exception& e) {
    EXPECT_STREQ(e.File(), "tests/util/ExceptionTest");
    EXPECT_EQ(e.Line(), line);
  }
}

}  // namespace
}  // namespace qx::util::exception
