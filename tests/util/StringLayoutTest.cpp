// The strings as a closed library sees them, through a consumer that knows only the
// three-pointer layout: text, terminator, the empty string's own buffer, capacity
// kept behind the terminator, and a buffer the consumer replaced from the C heap.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "qx/util/String.h"

extern "C" {
struct ForeignStringView {
  long length;
  long capacity;
  int terminated;
  int ownsBuffer;
  char text[64];
};
ForeignStringView ForeignNarrowView(const void* string);
ForeignStringView ForeignWideView(const void* string);
int ForeignWideReplace(void* string, const wchar_t* text);
}

namespace qx::util {
namespace {

struct LayoutCase {
  const char* name;
  String narrow;
  long length;
  long capacity;  // characters the buffer holds besides the terminator
};

TEST(StringLayout, NarrowStringsReadFromOutsideTheClass) {
  std::setlocale(LC_ALL, "C");
  const LayoutCase cases[] = {
      {"text", String("{ABC}"), 5, 5},
      {"defaulted", String(), 0, 0},
      {"empty", String(""), 0, 0},
      {"null", String(static_cast<const char*>(nullptr)), 0, 0},
      // Converted from wide text: the buffer is sized for the worst case, the text is shorter.
      {"from wide", String(L"{ID}"), 4, 16},
  };
  for (const LayoutCase& c : cases) {
    const ForeignStringView view = ForeignNarrowView(&c.narrow);
    EXPECT_TRUE(view.ownsBuffer) << c.name;
    EXPECT_TRUE(view.terminated) << c.name;
    EXPECT_EQ(view.length, c.length) << c.name;
    EXPECT_EQ(view.capacity, c.capacity + 1) << c.name;
    EXPECT_EQ(std::string(view.text, static_cast<std::size_t>(view.length)), c.narrow.str()) << c.name;
  }
}

TEST(StringLayout, WideStringsReadFromOutsideAndReplacedThere) {
  WString answer;
  ForeignStringView view = ForeignWideView(&answer);
  EXPECT_TRUE(view.ownsBuffer && view.terminated);
  EXPECT_EQ(view.length, 0);
  EXPECT_EQ(view.capacity, 1);

  // What a service writes into an out-parameter is freed by our destructor (ASan checks the pairing).
  ASSERT_EQ(ForeignWideReplace(&answer, L"{HOLDER}"), 0);
  EXPECT_EQ(answer.str(), L"{HOLDER}");
  EXPECT_EQ(answer.c_str()[answer.size()], L'\0');
  WString copy(answer);
  answer = WString(L"x");
  view = ForeignWideView(&copy);
  EXPECT_EQ(std::string(view.text, static_cast<std::size_t>(view.length)), "{HOLDER}");
}

TEST(StringLayout, AMovedFromStringStillOwnsATerminatedBuffer) {
  String source("moved");
  const String target(std::move(source));
  const ForeignStringView view = ForeignNarrowView(&source);
  EXPECT_TRUE(view.ownsBuffer && view.terminated);
  EXPECT_EQ(view.length, 0);
  EXPECT_EQ(target.str(), "moved");
}

}  // namespace
}  // namespace qx::util
