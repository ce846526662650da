/*
 * Writes settings files byte for byte into a temporary folder, loads them through the Ini
 * functions and checks both the lookups and the parsed sections. Two tables drive the line syntax
 * and the flags: a row's text goes through Load into a new handle, and IniGetU32 then answers from
 * that handle. Other tests look straight at the entries where a lookup could not tell two outcomes
 * apart. The rest cover what stands in a settings file's place without being one, such as wide
 * text, a socket, a folder or a device. Loads that might not end run in a forked child with a time
 * limit.
 */
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "settings/IniHandle.h"
#include "tests/support/TempDir.h"

namespace {

using namespace std::string_view_literals;
using qxtest::TempDir;

class IniFileTest : public testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs without its folder.
  void SetUp() override { ASSERT_TRUE(std::filesystem::is_directory(dir_.path())); }

  // Loads the bytes from a real file into a fresh handle.
  IniHandlePtr Load(std::string_view bytes, std::uint32_t flags = kIniStripDoubleQuotes,
                    std::int32_t* result = nullptr) {
    IniHandlePtr handle(IniCreate());
    // The flags have to be in place before the load, because they decide what the parser stores:
    // which separators count, which quotes go and whether empty values are kept.
    handle->flags = flags;
    const std::int32_t loaded = IniLoadFile(handle.get(), dir_.Write("test.ini", bytes).c_str());
    if (result != nullptr) *result = loaded;
    return handle;
  }

  TempDir dir_;
};

// `file` is a string_view built with the sv suffix so that NUL bytes inside a row count as
// content; a plain C string would end at the first one. `value` is compared only when `result` is
// kIniFound.
struct LookupCase {
  const char* name;
  std::string_view file;
  const char* section;
  const char* key;
  std::int32_t result;
  std::uint32_t value;
};

// The number rows sit on the edges: 4294967295 is the largest 32-bit value and one more is
// refused, as is any minus sign, even in -0. Continuation keys join their values as text, so 1, 2
// and 3 under "N Line1" to "N Line3" read as 123 under "N". A repeated "N Line1=5" first replaces
// the 1 in its place, and joining then gives 52. With x=0 in between the run is over, so "N Line2"
// stays a key of its own.
constexpr LookupCase kLookups[] = {
    {"names ignore case", "[shared]\nlocaladaptercachetimeoutseconds=30\n"sv, "Shared",
     "LocalAdapterCacheTimeoutSeconds", kIniFound, 30},
    {"names ignore surrounding white space", "[ Shared ]\n  Key  =  7  \n"sv, " Shared", "Key ", kIniFound, 7},
    {"plus sign", "[A]\nk=+15\n"sv, "A", "k", kIniFound, 15},
    {"largest", "[A]\nk=4294967295\n"sv, "A", "k", kIniFound, 4294967295U},
    {"minus one", "[A]\nk=-1\n"sv, "A", "k", kIniNotU32, 0},
    {"minus zero", "[A]\nk=-0\n"sv, "A", "k", kIniNotU32, 0},
    {"trailing letter", "[A]\nk=15a\n"sv, "A", "k", kIniNotU32, 0},
    {"above 32 bits", "[A]\nk=4294967296\n"sv, "A", "k", kIniNotU32, 0},
    {"space after the sign", "[A]\nk=+ 5\n"sv, "A", "k", kIniNotU32, 0},
    {"two numbers", "[A]\nk=1 2\n"sv, "A", "k", kIniNotU32, 0},
    {"empty value is a malformed line", "[A]\nk=\n"sv, "A", "k", kIniAbsent, 0},
    {"double quotes are stripped", "[A]\nk=\"42\"\n"sv, "A", "k", kIniFound, 42},
    {"single quotes are kept by default", "[A]\nk='42'\n"sv, "A", "k", kIniNotU32, 0},
    {"absent section", "[A]\nk=1\n"sv, "B", "k", kIniAbsent, 0},
    {"absent key", "[A]\nk=1\n"sv, "A", "j", kIniAbsent, 0},
    {"same section twice is merged", "[A]\nx=1\n[B]\ny=2\n[a]\nz=3\n"sv, "A", "z", kIniFound, 3},
    {"merging keeps the first part", "[A]\nx=1\n[B]\ny=2\n[a]\nz=3\n"sv, "A", "x", kIniFound, 1},
    {"a key given twice keeps the later value", "[A]\nk=1\nK=2\n"sv, "A", "k", kIniFound, 2},
    {"semicolon comment", "[A]\n;k=5\n"sv, "A", ";k", kIniAbsent, 0},
    {"hash line is an ordinary key", "[A]\n#k=5\n"sv, "A", "#k", kIniFound, 5},
    {"key before any section is ignored", "k=5\n[A]\n"sv, "(null)", "k", kIniAbsent, 0},
    {"colon is no separator by default", "[A]\nk:5\n"sv, "A", "k", kIniAbsent, 0},
    {"malformed header keeps the section", "[A]\n[B\nk=4\n"sv, "A", "k", kIniFound, 4},
    {"empty header name keeps the section", "[A]\n[  ]\nk=4\n"sv, "A", "k", kIniFound, 4},
    {"text after the header is ignored", "[A] trailing\nk=4\n"sv, "A", "k", kIniFound, 4},
    {"UTF-8 byte order mark", "\xEF\xBB\xBF[A]\nk=9\n"sv, "A", "k", kIniFound, 9},
    {"CR line ends", "[A]\rk=1\rj=2\r"sv, "A", "j", kIniFound, 2},
    {"LF CR line ends", "[A]\n\rk=1\n\rj=2\n\r"sv, "A", "j", kIniFound, 2},
    {"CR LF line ends", "[A]\r\nk=1\r\n\r\nj=2\r\n"sv, "A", "j", kIniFound, 2},
    {"NUL ends a line", "[A]\0k=3\0"sv, "A", "k", kIniFound, 3},
    {"no final line end", "[A]\nk=8"sv, "A", "k", kIniFound, 8},
    {"continuation keys join", "[A]\nN Line1=1\nN Line2=2\nN Line3=3\n"sv, "A", "N", kIniFound, 123},
    {"a new Line1 starts a new run", "[A]\nN Line1=1\nN Line2=2\nM Line1=5\nM Line2=6\n"sv, "A", "N", kIniFound, 12},
    {"a repeated line key is merged before joining", "[A]\nN Line1=1\nN Line2=2\nN Line1=5\n"sv, "A", "N", kIniFound,
     52},
    {"a run ends at an ordinary key", "[A]\nN Line1=1\nx=0\nN Line2=2\n"sv, "A", "N Line2", kIniFound, 2},
};

TEST_F(IniFileTest, LookupsFollowTheLineSyntax) {
  for (const LookupCase& row : kLookups) {
    SCOPED_TRACE(row.name);
    std::int32_t loaded = -1;
    IniHandlePtr handle = Load(row.file, kIniStripDoubleQuotes, &loaded);
    // Malformed lines do not fail a load: rows with a broken header or an empty value also expect
    // kIniOk.
    EXPECT_EQ(loaded, kIniOk);
    // A marker that no row expects as a result, so a failed lookup that wrote to the caller's
    // variable would show.
    std::uint32_t value = 0xDEADBEEF;
    EXPECT_EQ(IniGetU32(handle.get(), row.section, row.key, &value), row.result);
    EXPECT_EQ(value, row.result == kIniFound ? row.value : 0xDEADBEEF);
  }
}

// Like LookupCase, but `flags` replaces the default flags instead of adding to them; a row with 0
// therefore strips no quotes at all.
struct FlagCase {
  const char* name;
  std::uint32_t flags;
  std::string_view file;
  const char* section;
  const char* key;
  std::int32_t result;
  std::uint32_t value;
};

// In lenient mode ":=" acts as one separator, so "k:=7" gives 7, while "k=a:8" splits at the
// equals sign and leaves "a:8", which is no number. A value that is blank, also after its quotes
// are stripped, answers kIniAbsent and not kIniNotU32.
constexpr FlagCase kFlagCases[] = {
    {"lenient: key before a section goes to (null)", kIniLenient, "k=5\n[A]\n"sv, "(null)", "k", kIniFound, 5},
    {"lenient: colon separates", kIniLenient, "[A]\nk:6\n"sv, "A", "k", kIniFound, 6},
    {"lenient: colon and equals separate", kIniLenient, "[A]\nk:=7\n"sv, "A", "k", kIniFound, 7},
    {"lenient: the first separator wins", kIniLenient, "[A]\nk=a:8\n"sv, "A", "k", kIniNotU32, 0},
    {"single quotes stripped with their flag", kIniStripSingleQuotes, "[A]\nk='42'\n"sv, "A", "k", kIniFound, 42},
    {"double quotes kept without their flag", 0, "[A]\nk=\"42\"\n"sv, "A", "k", kIniNotU32, 0},
    {"empty value accepted reads as blank", kIniAcceptEmptyValue, "[A]\nk=\n"sv, "A", "k", kIniAbsent, 0},
    {"quoted blank is blank", kIniStripDoubleQuotes, "[A]\nk=\" \"\n"sv, "A", "k", kIniAbsent, 0},
};

TEST_F(IniFileTest, FlagsChangeSeparatorsQuotesAndEmptyValues) {
  for (const FlagCase& row : kFlagCases) {
    SCOPED_TRACE(row.name);
    IniHandlePtr handle = Load(row.file, row.flags);
    std::uint32_t value = 0;
    EXPECT_EQ(IniGetU32(handle.get(), row.section, row.key, &value), row.result);
    EXPECT_EQ(value, row.result == kIniFound ? row.value : 0U);
  }
}

TEST_F(IniFileTest, EmptyValueIsKeptOnlyWithItsFlag) {
  // The lookup answers kIniAbsent with and without the flag, so only the entries show the
  // difference. at(0) throws if there is no section, which makes this also check that a section
  // without entries is kept.
  EXPECT_TRUE(Load("[A]\nk=\n"sv, kIniStripDoubleQuotes)->sections.at(0).entries.empty());
  const IniHandlePtr accepting = Load("[A]\nk=\n"sv, kIniAcceptEmptyValue);
  ASSERT_EQ(accepting->sections.at(0).entries.size(), 1U);
  EXPECT_EQ(accepting->sections[0].entries[0].value, "");
}

// The joined entry takes the key without its " Line1" ending and the place of the run, ahead of
// "Other".
TEST_F(IniFileTest, ContinuationKeysBecomeOneEntry) {
  const IniHandlePtr handle = Load("[A]\nMsg Line1=ab\nMsg Line2=cd\nOther=x\n"sv);
  ASSERT_EQ(handle->sections.size(), 1U);
  const std::vector<IniEntry>& entries = handle->sections[0].entries;
  // Fatal, because the indexing below would run past the end if entries were missing.
  ASSERT_EQ(entries.size(), 2U);
  EXPECT_EQ(entries[0].key, "Msg");
  EXPECT_EQ(entries[0].value, "abcd");
  EXPECT_EQ(entries[1].key, "Other");
}

// `quote` keeps the character that was stripped from both ends, or 0 when the value was left as it
// stood.
TEST_F(IniFileTest, StrippedQuoteIsRecorded) {
  const IniHandlePtr handle = Load("[A]\nk=\"v\"\nj=\"\n"sv);
  const std::vector<IniEntry>& entries = handle->sections.at(0).entries;
  ASSERT_EQ(entries.size(), 2U);
  EXPECT_EQ(entries[0].value, "v");
  EXPECT_EQ(entries[0].quote, '"');
  EXPECT_EQ(entries[1].value, "\"");  // one character is no quoted value
  EXPECT_EQ(entries[1].quote, 0);
}

// Lines far beyond the first buffer and across many read chunks.
TEST_F(IniFileTest, HundredKilobyteLinesReadWhole) {
  const std::string big(100 * 1024, 'v');
  // The padding lies between the separator and the number, so the value is 77 only if all 102400
  // spaces are read and then trimmed.
  const std::string padded = std::string(100 * 1024, ' ') + "77";
  const std::string file = "[A]\nbig=" + big + "\r\nnum=" + padded + "\r\nafter=5\r\n";
  const IniHandlePtr handle = Load(file);
  const std::vector<IniEntry>& entries = handle->sections.at(0).entries;
  ASSERT_EQ(entries.size(), 3U);
  EXPECT_EQ(entries[0].value, big);
  std::uint32_t value = 0;
  EXPECT_EQ(IniGetU32(handle.get(), "A", "num", &value), kIniFound);
  EXPECT_EQ(value, 77U);
  // A key behind both long lines shows that reading goes on at the right byte after them.
  EXPECT_EQ(IniGetU32(handle.get(), "A", "after", &value), kIniFound);
  EXPECT_EQ(value, 5U);
}

struct RefusedCase {
  const char* name;
  std::string_view file;
};

// The little endian UTF-32 mark begins with the same two bytes as the UTF-16 one, and the big
// endian one begins with two NUL bytes. The last row is a mark with no text behind it, which is
// refused as well.
constexpr RefusedCase kWideFiles[] = {
    {"UTF-16 little endian", "\xFF\xFE[\0A\0]\0"sv},
    {"UTF-16 big endian", "\xFE\xFF\0[\0A\0]"sv},
    {"UTF-32 little endian", "\xFF\xFE\0\0[\0\0\0"sv},
    {"UTF-32 big endian", "\0\0\xFE\xFF\0\0\0["sv},
    {"two bytes only", "\xFF\xFE"sv},
};

TEST_F(IniFileTest, WideByteOrderMarksAreRefused) {
  for (const RefusedCase& row : kWideFiles) {
    SCOPED_TRACE(row.name);
    // Starts at a value other than the expected one only if kIniWideByteOrderMark is not 0; the
    // empty sections below are the second sign that nothing was parsed.
    std::int32_t loaded = 0;
    const IniHandlePtr handle = Load(row.file, kIniStripDoubleQuotes, &loaded);
    EXPECT_EQ(loaded, kIniWideByteOrderMark);
    EXPECT_TRUE(handle->sections.empty());
  }
}

TEST_F(IniFileTest, MissingFileLoadsNothing) {
  IniHandlePtr handle(IniCreate());
  EXPECT_EQ(IniLoadFile(handle.get(), dir_.Path("absent.ini").c_str()), kIniFileMissing);
  // A handle whose load failed can still be queried and answers like one without sections.
  std::uint32_t value = 0;
  EXPECT_EQ(IniGetU32(handle.get(), "A", "k", &value), kIniAbsent);
}

// A socket exists but cannot be opened, for root as well.
TEST_F(IniFileTest, FileThatCannotBeOpenedIsACannotOpen) {
  const std::string path = dir_.Path("socket.ini");
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path is a short fixed array. The strict comparison leaves room for the terminating NUL,
  // which the copy below includes.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Binding is what creates the socket's file at `path`. Closing the descriptor leaves that file
  // behind, and it goes with the folder.
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  IniHandlePtr handle(IniCreate());
  EXPECT_EQ(IniLoadFile(handle.get(), path.c_str()), kIniCannotOpen);
  ::close(fd);
}

// A folder gets a result of its own, unlike a FIFO or a device, which count as a missing file.
TEST_F(IniFileTest, FolderIsAReadError) {
  IniHandlePtr handle(IniCreate());
  std::filesystem::create_directory(dir_.Path("folder.ini"));
  EXPECT_EQ(IniLoadFile(handle.get(), dir_.Path("folder.ini").c_str()), kIniReadError);
  EXPECT_TRUE(handle->sections.empty());
}

TEST_F(IniFileTest, ReloadReplacesTheContents) {
  IniHandlePtr handle = Load("[A]\nk=1\n"sv);
  std::uint32_t value = 0;
  ASSERT_EQ(IniGetU32(handle.get(), "A", "k", &value), kIniFound);  // caches section A
  ASSERT_EQ(IniLoadFile(handle.get(), dir_.Write("other.ini", "[B]\nj=2\n").c_str()), kIniOk);
  // The earlier lookup left section A in the handle's cache, so a load that did not drop the cache
  // could still answer from the old contents.
  EXPECT_EQ(IniGetU32(handle.get(), "A", "k", &value), kIniAbsent);
  EXPECT_EQ(IniGetU32(handle.get(), "B", "j", &value), kIniFound);
  EXPECT_EQ(value, 2U);
  EXPECT_EQ(handle->path, dir_.Path("other.ini"));
}

TEST_F(IniFileTest, CachedSectionDoesNotHideOthers) {
  IniHandlePtr handle = Load("[A]\nk=1\n[B]\nk=2\n"sv);
  std::uint32_t value = 0;
  // Both sections use the key "k", so an answer from the wrong one shows as a wrong number. Going
  // back to B checks a section again after the cache has moved on to A.
  for (const auto& [section, expected] : {std::pair{"B", 2U}, std::pair{"A", 1U}, std::pair{"B", 2U}}) {
    ASSERT_EQ(IniGetU32(handle.get(), section, "k", &value), kIniFound);
    EXPECT_EQ(value, expected);
  }
}

// Null arguments must be answered, not followed. For the load only a result other than kIniOk is
// fixed, not which one.
TEST(IniHandleApi, NullArgumentsFindNothing) {
  IniHandlePtr handle(IniCreate());
  std::uint32_t value = 0;
  EXPECT_EQ(IniGetU32(nullptr, "A", "k", &value), kIniAbsent);
  EXPECT_EQ(IniGetU32(handle.get(), nullptr, "k", &value), kIniAbsent);
  EXPECT_EQ(IniGetU32(handle.get(), "A", "k", nullptr), kIniAbsent);
  EXPECT_NE(IniLoadFile(nullptr, "/nonexistent"), kIniOk);
}

// Loads `path` in a child process, so a load that blocks or reads for ever is
// killed and reported instead of stalling the test; the load's result, or
// nothing when it did not end within ten seconds.
std::optional<std::int32_t> LoadInChild(const std::string& path) {
  const pid_t child = ::fork();
  // An exit status carries just eight bits, so the child reduces its result to 0, 2 or 3. It
  // reports 0 only if the file counted as missing and the handle is also empty; a missing result
  // with sections left over becomes 3.
  if (child == 0) {
    IniHandlePtr handle(IniCreate());
    const std::int32_t loaded = IniLoadFile(handle.get(), path.c_str());
    std::uint32_t value = 0;
    const bool empty = handle->sections.empty() && IniGetU32(handle.get(), "Shared", "k", &value) == kIniAbsent;
    ::_exit(loaded == kIniFileMissing && empty ? 0 : loaded == kIniOk ? 2 : 3);
  }
  // A failed fork gives the same empty answer as a timeout, and the caller's comparison fails
  // either way.
  if (child < 0) return std::nullopt;
  // A thousand rounds of 10 ms make the ten seconds. WNOHANG lets waitpid return at once while the
  // child still runs.
  for (int waited = 0; waited < 1000; ++waited) {
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) {
      // A child ended by a signal, such as a crash in the loader, has no result to report.
      if (!WIFEXITED(status)) return std::nullopt;
      // Status 3 comes back as kIniReadError whatever the loader returned; here it just means
      // neither missing nor loaded.
      return WEXITSTATUS(status) == 0 ? kIniFileMissing : WEXITSTATUS(status) == 2 ? kIniOk : kIniReadError;
    }
    ::usleep(10000);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // The killed child has been waited for by now, so no zombie is left.
  return std::nullopt;
}

// A FIFO without a writer, a device, or a file far beyond settings size in the
// settings file's place: the load neither blocks nor reads without end, and the
// defaults apply as for a missing file.
TEST_F(IniFileTest, NonRegularAndOversizedFilesCountAsMissing) {
  // Opening a FIFO for reading normally blocks until a writer comes, which is why these loads run
  // in a child.
  const std::string fifo = dir_.Path("fifo.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string urandom = dir_.Path("urandom.ini");
  ASSERT_EQ(::symlink("/dev/urandom", urandom.c_str()), 0);
  const std::string zero = dir_.Path("zero.ini");
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  const std::string huge = dir_.Write("huge.ini", "[Shared]\nk=5\n");
  // Extending a file with truncate fills it with NUL bytes and keeps the text at its start. Both
  // big files thus hold a valid key, and only their size decides the result.
  ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(kIniMaxFileSize) + 1), 0);
  const std::string largest = dir_.Write("largest.ini", "[Shared]\nk=5\n");
  // At exactly the limit the load succeeds; the long tail of NUL bytes is a run of empty lines, as
  // NUL ends a line.
  ASSERT_EQ(::truncate(largest.c_str(), static_cast<off_t>(kIniMaxFileSize)), 0);

  struct Case {
    const char* name;
    std::string path;
    std::int32_t result;
  };
  const Case cases[] = {
      {"a FIFO without a writer", fifo, kIniFileMissing},
      {"a link to /dev/urandom", urandom, kIniFileMissing},
      {"a link to /dev/zero", zero, kIniFileMissing},
      {"a regular file one byte over the limit", huge, kIniFileMissing},
      {"a regular file of exactly the limit", largest, kIniOk},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // An empty optional differs from any expected result, so a load that did not end fails its
    // row.
    EXPECT_EQ(LoadInChild(row.path), std::optional<std::int32_t>(row.result));
  }
}

}  // namespace
