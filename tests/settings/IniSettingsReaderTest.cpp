/*
 * Checks the reader class over real files: whether a load counts as successful, which section and
 * key a lookup uses, and that a failed lookup leaves the caller's default alone.
 */
#include "settings/IniSettingsReader.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace {

using qx::util::IniSettingsReader;
using qxtest::TempDir;

TEST(IniSettingsReader, ReadsTheValueOfANamedKey) {
  TempDir dir;
  const std::string path = dir.Write("plexo.ini", "[Shared]\r\nLocalAdapterCacheTimeoutSeconds = 30\r\n");
  IniSettingsReader reader(path, "Shared");
  EXPECT_TRUE(reader.Loaded());
  std::uint32_t seconds = 10;
  EXPECT_TRUE(reader.GetU32("Shared", "LocalAdapterCacheTimeoutSeconds", seconds));
  EXPECT_EQ(seconds, 30U);
}

TEST(IniSettingsReader, FailuresLeaveTheCallersDefault) {
  TempDir dir;
  const std::string bad = dir.Write("bad.ini", "[Shared]\nLocalAdapterCacheTimeoutSeconds=-1\n");
  const std::string wide = dir.Write("wide.ini", "\xFF\xFE[\0S\0]\0");
  struct {
    const char* name;
    std::string path;
    bool loaded;
  } const rows[] = {
      {"missing file", dir.Path("absent.ini"), false},
      {"wide text", wide, false},
      {"invalid number", bad, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    IniSettingsReader reader(row.path, "Shared");
    EXPECT_EQ(reader.Loaded(), row.loaded);
    // Holds the default as a caller would; each failure must leave the 10.
    std::uint32_t seconds = 10;
    EXPECT_FALSE(reader.GetU32("Shared", "LocalAdapterCacheTimeoutSeconds", seconds));
    EXPECT_EQ(seconds, 10U);
  }
}

TEST(IniSettingsReader, EmptyNamesStandForTheDefaults) {
  TempDir dir;
  // The three numbers tell which entry answered. Two empty names give 4 from [Qxonic], not 6, so
  // the "Shared" passed to the constructor is not what an empty section name stands for.
  const std::string path = dir.Write("defaults.ini", "[Qxonic]\nDefault=4\nOther=5\n[Shared]\nDefault=6\n");
  IniSettingsReader reader(path, "Shared");
  std::uint32_t value = 0;
  EXPECT_TRUE(reader.GetU32("", "", value));
  EXPECT_EQ(value, 4U);
  EXPECT_TRUE(reader.GetU32("", "Other", value));
  EXPECT_EQ(value, 5U);
  EXPECT_TRUE(reader.GetU32("Shared", "", value));
  EXPECT_EQ(value, 6U);
}

}  // namespace
