// What qxhost update shows while the controller is written, and what it says
// when the plug-in refuses.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tools/qxhost/output/Output.h"
#include "tools/qxhost/output/ProgressDisplay.h"
#include "tools/qxhost/output/UpdateProgress.h"
#include "tools/qxhost/update/UpdateAdvice.h"

namespace {

using namespace std::chrono_literals;
using qxhost::UpdatePhase;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(UpdateProgress, ElapsedTimeReadsAsAClock) {
  struct Case {
    std::chrono::steady_clock::duration elapsed;
    const char* text;
  };
  // Part seconds are cut off, not rounded, so 999 ms is still 0:00. 750 s is 12 * 60 + 30, and
  // 3723 s is 3600 + 2 * 60 + 3, which brings in an hours field and pads the minutes to two
  // digits. A negative duration is shown as zero.
  const Case cases[] = {{0s, "0:00"},    {999ms, "0:00"},    {7s, "0:07"},
                        {750s, "12:30"}, {3723s, "1:02:03"}, {-5s, "0:00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(qxhost::ElapsedText(c.elapsed), c.text);
  }
}

TEST(UpdateProgress, TheWriteIsOverdueOnlyFarPastItsUsualLength) {
  EXPECT_EQ(qxhost::WritingPhase(0s), UpdatePhase::Writing);
  EXPECT_EQ(qxhost::WritingPhase(qxhost::kUsualWriteLength), UpdatePhase::Writing);
  // The limit itself already counts as overdue: one second below kOverdueAfter is Writing, exactly
  // kOverdueAfter is Overdue. The checks use the constants, so they hold for other lengths as long
  // as the usual length stays below the limit.
  EXPECT_EQ(qxhost::WritingPhase(qxhost::kOverdueAfter - 1s), UpdatePhase::Writing);
  EXPECT_EQ(qxhost::WritingPhase(qxhost::kOverdueAfter), UpdatePhase::Overdue);
}

TEST(UpdateProgress, WhileWritingEveryLineSaysNotToPowerOffAndShowsNoPercentage) {
  // Both phases cover a write in progress, so the warning has to be in each line; only the overdue
  // one must also say that the write takes longer than usual.
  for (const UpdatePhase phase : {UpdatePhase::Writing, UpdatePhase::Overdue}) {
    const std::string line = qxhost::PhaseLine(phase, 16min);
    EXPECT_TRUE(Contains(line, "do not power off")) << line;
    EXPECT_FALSE(Contains(line, "%")) << line;
  }
  EXPECT_TRUE(Contains(qxhost::PhaseLine(UpdatePhase::Overdue, 16min), "longer than usual"));
  EXPECT_TRUE(Contains(qxhost::PhaseLine(UpdatePhase::Finished, 3s), "after 0:03"));
}

TEST(UpdateProgress, TheHeartbeatMovesAtEveryTickAndShowsTheElapsedTime) {
  std::string seen;
  for (unsigned tick = 0; tick < 5; ++tick) {
    const std::string line = qxhost::HeartbeatLine(UpdatePhase::Writing, 65s, tick);
    EXPECT_TRUE(Contains(line, "1:05")) << line;
    EXPECT_TRUE(Contains(line, "do not power off")) << line;
    // The second character of the line is the moving mark. Collecting it for ticks 0 to 4 shows
    // the four marks in order and then the first again, so the mark repeats every four ticks. A
    // change to the line's first characters breaks this index.
    seen += line[1];
  }
  EXPECT_EQ(seen, "|/-\\|");
}

TEST(ProgressDisplay, ElsewhereThanATerminalPrintsOneLinePerPhaseChange) {
  std::ostringstream out;
  {
    // The display lives in an inner scope so that whatever its destructor writes is in the stream
    // before the comparison.
    qxhost::ProgressDisplay display(out, false);
    display.Show(UpdatePhase::Beginning, 0s);
    display.Show(UpdatePhase::Writing, 1s);
    // Same phase as before, so nothing is printed, although the elapsed time moved on. The call
    // after the note is silent too: an interjected line does not make the display repeat the
    // phase, and the expected text holds the Writing line for 1 s only.
    display.Show(UpdatePhase::Writing, 2s);
    display.Interject("note");
    display.Show(UpdatePhase::Writing, 3s);
    display.Show(UpdatePhase::Finished, 4s);
  }
  EXPECT_EQ(out.str(), qxhost::PhaseLine(UpdatePhase::Beginning, 0s) + "\n" +
                           qxhost::PhaseLine(UpdatePhase::Writing, 1s) + "\nnote\n" +
                           qxhost::PhaseLine(UpdatePhase::Finished, 4s) + "\n");
}

TEST(ProgressDisplay, OnATerminalRedrawsOneLineAndLeavesItClean) {
  std::ostringstream out;
  {
    qxhost::ProgressDisplay display(out, true);
    display.Show(UpdatePhase::Writing, 1s);
    // Phase and time are unchanged, yet on a terminal each call draws again with the next tick.
    // That is why the text must contain the heartbeat line for tick 1 below.
    display.Show(UpdatePhase::Writing, 1s);
    display.Interject("note");
    display.Show(UpdatePhase::Writing, 2s);
  }
  const std::string text = out.str();
  // The first newline in the stream must be the fifth character of "note\n", so the animated line
  // before it was drawn without one.
  EXPECT_EQ(text.find('\n'), text.find("note\n") + 4) << "only the note ends a line";
  // The carriage return goes back to the first column and the escape sequence erases to the end of
  // the line, so a shorter line leaves no remains of a longer one.
  EXPECT_TRUE(Contains(text, "\r\033[K" + qxhost::HeartbeatLine(UpdatePhase::Writing, 1s, 1)));
  // The erase sequence is four characters long: carriage return, escape, bracket and K.
  EXPECT_EQ(text.substr(text.size() - 4), "\r\033[K") << "the destructor erases the animated line";
}

TEST(UpdateAdvice, RefusalsSayWhatToDoAtTheStepTheyHappen) {
  struct Case {
    qxhost::UpdateStep step;
    HRESULT hr;
    const char* says;
  };
  // The advice depends on the step as well as the code: QX_E_FW_WRONG_ITEM speaks of the .bin file
  // when it comes from Begin and of the model when it comes from Update. Looking up the code alone
  // would lose that.
  constexpr Case kCases[] = {
      {qxhost::UpdateStep::Begin, QX_E_URI_UNAUTHORIZED, "root"},
      {qxhost::UpdateStep::Begin, QX_E_FW_WRONG_ITEM, ".bin"},
      {qxhost::UpdateStep::Begin, QX_E_FW_WRONG_STATE, "qxhost locks"},
      {qxhost::UpdateStep::Update, QX_E_FW_WRONG_ITEM, "model"},
      {qxhost::UpdateStep::Update, QX_E_FW_OLDER_VERSION, "--force"},
      {qxhost::UpdateStep::Update, QX_E_FW_BAD_IMAGE, "qxhost check"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.says);
    EXPECT_TRUE(Contains(qxhost::UpdateRefusalSentence(c.step, c.hr), c.says));
  }
  // A code without advice for its step gives an empty string, not a general sentence.
  EXPECT_EQ(qxhost::UpdateRefusalSentence(qxhost::UpdateStep::Update, E_OUTOFMEMORY), "");
}

TEST(Output, AFailedResultKeepsItsFieldsAndAddsTheError) {
  std::ostringstream out, err;
  const qxhost::Output json(true, out, err);
  nlohmann::json body = qxhost::Output::Envelope("update");
  body["state"] = 5;
  json.FailedResult(body, "text", E_FAIL, "The firmware failed to update.", "state 5", qxtools::ExitCode::kRefused);
  const nlohmann::json printed = nlohmann::json::parse(out.str());
  // The fallback values, 0 and the empty strings, differ from the expected ones, so a missing
  // field fails its comparison.
  EXPECT_EQ(printed.value("state", 0), 5);
  EXPECT_EQ(printed["error"].value("hresult", ""), "0x80004005");
  EXPECT_EQ(printed["error"].value("message", ""), "The firmware failed to update.");
  // In JSON mode the failure is told twice: as the error object on the output stream and as this
  // line on the error stream, with the detail in parentheses.
  EXPECT_TRUE(Contains(err.str(), "0x80004005 E_FAIL: The firmware failed to update. (state 5)")) << err.str();

  std::ostringstream textOut, textErr;
  // In text mode the output stream gets just the given text, although the body is passed as well.
  // The sentence is empty this time, and the error stream must still name the code.
  qxhost::Output(false, textOut, textErr)
      .FailedResult(body, "text\n", E_FAIL, "", "state 5", qxtools::ExitCode::kRefused);
  EXPECT_EQ(textOut.str(), "text\n");
  EXPECT_TRUE(Contains(textErr.str(), "E_FAIL")) << textErr.str();
}

}  // namespace
