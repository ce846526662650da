/*
 * Pins the contents of a fresh status block and the rules by which SetStatus writes into it. A
 * negative code is an error, a positive one a warning and zero means nothing to report. SetStatus
 * returns whether it took the offered code, and the texts and line change only together with it.
 * Texts are shortened to their fields, and a block that announces a small size receives the code
 * alone.
 */
#include "includes/oskit/quarks/StatusBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(StatusBlock, CreatorInitialisesFullEmptyBlock) {
  StatusBlock block;
  // The garbage fill wipes what the constructor wrote, so the values checked below can only come
  // from InitStatusBlock.
  std::memset(static_cast<void*>(&block), 0x55, sizeof block);
  InitStatusBlock(block);
  EXPECT_EQ(block.size, 216u);
  EXPECT_EQ(block.code, 0);
  EXPECT_EQ(block.component[0], '\0');
  EXPECT_EQ(block.file[0], '\0');
  EXPECT_EQ(block.line, 0u);
  EXPECT_EQ(block.reserved, 0u);
}

TEST(SetStatus, FollowsCodePrecedence) {
  struct Case {
    const char* name;
    std::int64_t current;
    std::int64_t offered;
    bool taken;
  };
  // The first error wins and replaces a warning, so the block keeps the original cause; later
  // errors, warnings and zeros leave it untouched.
  constexpr Case kCases[] = {
      {"zero on empty block", 0, 0, false},
      {"error on empty block", 0, -52008, true},
      {"second error ignored", -52008, -52016, false},
      {"error replaces warning", 4, -52003, true},
      {"warning never replaces error", -1, 4, false},
      {"zero never clears", -1, 0, false},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    StatusBlock block;
    block.code = row.current;
    EXPECT_EQ(SetStatus(&block, row.offered, "qxcntsae", "file", 9), row.taken);
    EXPECT_EQ(block.code, row.taken ? row.offered : row.current);
    EXPECT_STREQ(block.file, row.taken ? "file" : "");
    EXPECT_EQ(block.line, row.taken ? 9u : 0u);
  }
}

TEST(SetStatus, ShortBlockKeepsOnlyTheCode) {
  StatusBlock block;
  // The object is still full-sized; only its announced size says that texts and line have no room.
  block.size = 16;
  EXPECT_TRUE(SetStatus(&block, -52003, "qxcntsae", "includes/oskit/quarks/synchronization", 623));
  EXPECT_EQ(block.code, -52003);
  EXPECT_STREQ(block.file, "");
  EXPECT_STREQ(block.component, "");
  EXPECT_EQ(block.line, 0u);
}

TEST(SetStatus, ShortensTextsToTheirFields) {
  std::string path120;
  // The running alphabet makes a cut at the wrong place visible, which a path of equal letters
  // would hide.
  for (int i = 0; i < 120; ++i) path120 += static_cast<char>('a' + i % 26);
  struct Case {
    const char* name;
    std::string component;
    std::string file;
    std::string storedComponent;
    std::string storedFile;
  };
  // A path over 100 characters keeps its first 49 and last 49 around two dots: 49 + 2 + 49 = 100.
  // For 120 characters the tail starts at 120 - 49 = 71.
  const Case kCases[] = {
      {"short texts", "qxcntsae", "source/cControllerDevice", "qxcntsae", "source/cControllerDevice"},
      {"component cut to 9", "component-name", "f", "component", "f"},
      {"100-character path kept", "c", std::string(100, 'p'), "c", std::string(100, 'p')},
      {"101-character path shortened", "c", std::string(101, 'p'), "c",
       std::string(49, 'p') + ".." + std::string(49, 'p')},
      {"120-character path shortened", "c", path120, "c", path120.substr(0, 49) + ".." + path120.substr(71)},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    StatusBlock block;
    // Filling the fields with z exposes a missing terminator or leftover bytes.
    std::memset(block.file, 'z', sizeof block.file);
    std::memset(block.component, 'z', sizeof block.component);
    ASSERT_TRUE(SetStatus(&block, -1, row.component.c_str(), row.file.c_str(), 5));
    EXPECT_EQ(std::string(block.component), row.storedComponent);
    EXPECT_EQ(std::string(block.file), row.storedFile);
    EXPECT_EQ(block.file[sizeof block.file - 1], '\0');
    EXPECT_EQ(block.reserved, 0u);
  }
}

TEST(SetStatus, NullTextsAndNullBlock) {
  StatusBlock block;
  EXPECT_TRUE(SetStatus(&block, -1, nullptr, nullptr, 1));
  EXPECT_STREQ(block.component, "");
  EXPECT_STREQ(block.file, "");
  EXPECT_FALSE(SetStatus(nullptr, -1, "c", "f", 1));
}

}  // namespace
