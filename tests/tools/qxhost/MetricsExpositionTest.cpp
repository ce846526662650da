// The exposition's text, and which history run counts as the last one.
#include "tools/qxhost/metrics/MetricsExposition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tools/qxhost/metrics/MetricsRecords.h"

namespace qxhost {
namespace {

// Well-formed UTF-8 passes through unchanged, while bytes that form no valid character turn into
// U+FFFD, written here as EF BF BD. The overlong pair C0 AF gives two of them and the surrogate ED
// A0 80 three, since no prefix of either is the start of a valid character. The row with a
// backslash followed by the letter n keeps it apart from a real line feed: one ends up with two
// backslashes, the other with one.
TEST(MetricsExposition, LabelValuesAreEscapedAndKeptUtf8) {
  const struct {
    std::string value;
    std::string escaped;
  } table[] = {
      {"plain", "plain"},
      {"a\"b", "a\\\"b"},
      {"back\\slash", "back\\\\slash"},
      {"two\nlines", "two\\nlines"},
      {"\\n", "\\\\n"},
      {"tab\tstays", "tab\tstays"},
      {"\xC3\xA4 \xE2\x82\xAC \xF0\x9F\x94\xA5", "\xC3\xA4 \xE2\x82\xAC \xF0\x9F\x94\xA5"},
      {"cut \xC3", "cut \xEF\xBF\xBD"},
      {"stray \x80 byte", "stray \xEF\xBF\xBD byte"},
      {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& row : table) EXPECT_EQ(EscapeLabelValue(row.value), row.escaped) << row.value;
}

// HELP text stands unquoted up to the end of its line, so a quote needs no escape there, unlike in
// a label value.
TEST(MetricsExposition, HelpEscapesBackslashAndLineFeedOnly) {
  EXPECT_EQ(EscapeHelp("a \"quoted\" \\ text\nmore"), "a \"quoted\" \\\\ text\\nmore");
}

// Compared as text, because NaN is not equal even to itself. The rows also pin the form:
// 79651493888 is written out in full, 0.1 shows no rounding digits, and positive infinity carries
// its sign.
TEST(MetricsExposition, ValuesReadBackExactly) {
  const struct {
    double value;
    const char* text;
  } table[] = {
      {0, "0"},
      {47, "47"},
      {-1, "-1"},
      {0.1, "0.1"},
      {79651493888.0, "79651493888"},
      {1.5e300, "1.5e+300"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "+Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
  };
  for (const auto& row : table) EXPECT_EQ(MetricValueText(row.value), row.text);
}

TEST(MetricsExposition, FamiliesKeepTheirSamplesTogetherAndEmptyOnesAreLeftOut) {
  MetricsExposition exposition;
  exposition.Add("x_a", "first", 1, {{"k", "1"}});
  exposition.Add("x_b", "second", 2);
  // A family declared without a sample must leave neither a HELP nor a TYPE line behind.
  exposition.Family("x_empty", "none");
  MetricsExposition later;
  // The second exposition repeats x_a, whose sample has to join the first one under a single
  // header instead of opening the family again after x_b. Labels keep the order they were given
  // in, so "k" stays before "j".
  later.Add("x_a", "first", 3, {{"k", "2"}, {"j", "q\""}});
  later.Add("x_c", "third", 4);
  exposition.Append(later);
  EXPECT_EQ(exposition.Text(),
            "# HELP x_a first\n# TYPE x_a gauge\nx_a{k=\"1\"} 1\nx_a{k=\"2\",j=\"q\\\"\"} 3\n"
            "# HELP x_b second\n# TYPE x_b gauge\nx_b 2\n"
            "# HELP x_c third\n# TYPE x_c gauge\nx_c 4\n");
}

nlohmann::json Start(const char* run, const char* command, std::int64_t time, std::int64_t pid) {
  return {{"event", "start"}, {"run", run}, {"command", command}, {"time", time}, {"pid", pid}, {"item", "i"}};
}

// Built from Start so that run, command and pid agree with the matching start entry; only the
// event, the time and the result tell them apart.
nlohmann::json End(const char* run, const char* command, std::int64_t time, std::int64_t pid, const char* result) {
  nlohmann::json entry = Start(run, command, time, pid);
  entry["event"] = "end";
  entry["result"] = result;
  return entry;
}

// A lock that is held and has a readable record. The pid is what ties it to a start entry: the
// rows below hold it once with the run's own pid and once with another.
UpdateLockView HeldBy(std::int64_t pid, const char* command) {
  UpdateLockView lock;
  lock.holding = LockHolding::kHeld;
  lock.described = true;
  lock.record.pid = pid;
  lock.record.command = command;
  return lock;
}

// A finished run counts with the time and result of its end, an abandoned one with the time of its
// start and "no outcome recorded". With runs ending at 20 and starting at 30, the answer is 30
// when nobody holds the lock, but 20 when the second run's own process holds it, as that run is
// still going.
TEST(MetricsLastRun, TheNewestFinishedOrAbandonedRunCounts) {
  // A default view stands for a lock that nobody holds.
  const UpdateLockView free;
  const struct {
    const char* what;
    std::vector<nlohmann::json> entries;
    UpdateLockView lock;
    bool found;
    std::int64_t time;
    const char* result;
    bool succeeded;
  } table[] = {
      {"no history", {}, free, false, 0, "", false},
      {"applied", {Start("1", "update", 10, 1), End("1", "update", 20, 1, "applied")}, free, true, 20, "applied", true},
      {"skipped is a success",
       {Start("1", "update", 10, 1), End("1", "update", 20, 1, "skipped")},
       free,
       true,
       20,
       "skipped",
       true},
      {"refused",
       {Start("1", "update", 10, 1), End("1", "update", 20, 1, "refused")},
       free,
       true,
       20,
       "refused",
       false},
      {"newest wins",
       {Start("1", "update", 10, 1), End("1", "update", 20, 1, "failed"), Start("2", "update", 30, 2),
        End("2", "update", 40, 2, "applied")},
       free,
       true,
       40,
       "applied",
       true},
      {"killed before its end",
       {Start("1", "update", 10, 1), End("1", "update", 20, 1, "applied"), Start("2", "update", 30, 2)},
       free,
       true,
       30,
       "no outcome recorded",
       false},
      {"still running: the one before counts",
       {Start("1", "update", 10, 1), End("1", "update", 20, 1, "applied"), Start("2", "update", 30, 2)},
       HeldBy(2, "update"),
       true,
       20,
       "applied",
       true},
      {"a lock of another process does not make it running",
       {Start("2", "update", 30, 2)},
       HeldBy(3, "update"),
       true,
       30,
       "no outcome recorded",
       false},
      {"self tests are not updates",
       {Start("1", "selftest", 10, 1), End("1", "selftest", 20, 1, "passed")},
       free,
       false,
       0,
       "",
       false},
      {"an end without its start", {End("1", "update", 20, 1, "failed")}, free, true, 20, "failed", false},
      {"entries of the wrong type",
       {{{"event", 1}, {"run", nullptr}, {"command", "update"}, {"time", "soon"}}},
       free,
       true,
       0,
       "no outcome recorded",
       false},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    // The command is fixed to "update" for the whole table, which is why the row with only self
    // tests expects no run. Entries whose fields have the wrong type must still yield a run, with
    // time 0, and not throw.
    const std::optional<LastRun> run = FindLastRun(row.entries, "update", row.lock);
    ASSERT_EQ(run.has_value(), row.found);
    // Rows that expect no run are done here; their other columns are only fillers.
    if (!run) continue;
    EXPECT_EQ(run->time, row.time);
    EXPECT_EQ(run->result, row.result);
    EXPECT_EQ(run->succeeded, row.succeeded);
  }
}

// Success depends on the result word: "passed" is the one expected of a self test, where an update
// has "applied" or "skipped".
TEST(MetricsLastRun, ASelfTestPassesOnlyWhenPassed) {
  const UpdateLockView free;
  EXPECT_TRUE(
      FindLastRun({Start("1", "selftest", 1, 1), End("1", "selftest", 2, 1, "passed")}, "selftest", free)->succeeded);
  EXPECT_FALSE(
      FindLastRun({Start("1", "selftest", 1, 1), End("1", "selftest", 2, 1, "failed")}, "selftest", free)->succeeded);
}

}  // namespace
}  // namespace qxhost
