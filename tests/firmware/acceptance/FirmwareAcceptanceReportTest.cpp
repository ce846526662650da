#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "includes/firmwareImageUtils.h"
#include "source/cControllerDeviceFirmwareAcceptance.h"
#include "tests/firmware/acceptance/AcceptanceImages.h"
#include "tools/firmwarereport/FirmwareAcceptanceReport.h"

namespace {

namespace fw = nQxControllerSysApiExpert_16_2;
using accepttest::Build;
using accepttest::Image;
using fw::FirmwareRuleOutcome;

// Indices used further down rely on this order: 2 is ParseHeader, 4 CheckModel, 5 CheckChecksum
// and 7 CheckPackageVersion. Moving a rule means updating them and the rows of kNotReachedCases.
constexpr const char* kRuleOrder[] = {
    "CheckFirstLine", "ValidateImagePresent", "ParseHeader",         "CheckFileFormat",      "CheckModel",
    "CheckChecksum",  "CheckSections",        "CheckPackageVersion", "CompareWithInstalled", "CheckPayloadBounds"};
constexpr std::size_t kRuleCount = std::size(kRuleOrder);

fw::FirmwareAcceptanceReport Evaluate(const Image& image, const char* model = "QX A-1",
                                      const char* installed = "21.7.0f1") {
  // data() of an empty vector may or may not be null, so null is passed explicitly to make the
  // empty case the same everywhere. The final false means the update is not forced.
  return fw::EvaluateFirmwareImage(image.empty() ? nullptr : image.data(), static_cast<std::uint32_t>(image.size()),
                                   model, installed, false);
}

// Reduces the verdicts to their outcomes, so a whole run can be compared with one expected list.
std::vector<FirmwareRuleOutcome> Outcomes(const fw::FirmwareAcceptanceReport& report) {
  std::vector<FirmwareRuleOutcome> outcomes;
  for (const fw::FirmwareRuleVerdict& verdict : report.rules) outcomes.push_back(verdict.outcome);
  return outcomes;
}

TEST(FirmwareAcceptanceReport, ListsEveryRuleInUpdateOrderWithASentence) {
  const fw::FirmwareAcceptanceReport report = Evaluate(Build({}));
  ASSERT_EQ(report.rules.size(), kRuleCount);
  for (std::size_t i = 0; i < kRuleCount; ++i) {
    SCOPED_TRACE(kRuleOrder[i]);
    EXPECT_EQ(report.rules[i].rule, kRuleOrder[i]);
    EXPECT_EQ(report.rules[i].outcome, FirmwareRuleOutcome::Passed);
    EXPECT_EQ(report.rules[i].result, S_OK);
    // A passing rule needs a sentence too, since the report explains each rule and not just the
    // refusals.
    EXPECT_FALSE(report.rules[i].sentence.empty());
  }
  EXPECT_EQ(report.outcome, fw::FirmwareAcceptanceOutcome::Accepted);
  EXPECT_FALSE(report.reason.empty());
}

TEST(FirmwareAcceptanceReport, CarriesTheHeaderFieldsAndComputedValues) {
  const fwtest::BuiltImage built = fwtest::BuildFwImage({});
  const fw::FirmwareAcceptanceReport report = Evaluate(built.Data());
  EXPECT_TRUE(report.headerParsed);
  EXPECT_EQ(report.header.fileCrc, built.fileCrc);
  EXPECT_EQ(report.header.fileFormat, "4");
  EXPECT_EQ(report.header.supportedModelList, "QX A-1");
  EXPECT_EQ(report.header.packageVersion, "21.8.0f158");
  ASSERT_EQ(report.header.images.size(), 1u);
  EXPECT_EQ(report.header.images[0].hardwareTarget, "EmbeddedController");
  EXPECT_EQ(report.header.images[0].offset, built.payloadAt[0]);
  EXPECT_EQ(report.computedChecksum, std::stoul(built.fileCrc));
  // Version texts become numbers whose hex digits show the parts: in 21.8.0f158, 21 is 0x15, the
  // minor 8 is the next digit and 158 is the 0x9E at the end. The installed 21.7.0f1 has 7 in the
  // minor's place and ends in 1, which makes it the smaller number.
  EXPECT_EQ(report.fileVersion, 0x1580C09Eu);
  EXPECT_EQ(report.installedVersion, 0x1570C001u);
}

TEST(FirmwareAcceptanceReport, IndependentRulesStillRunAfterAnEarlierRefusal) {
  // Wrong model and a changed payload: the update meets the model first, the
  // report shows both.
  const Image image = accepttest::WithPayloadFlipped(accepttest::WithModelList("QX B-7"));
  const fw::FirmwareAcceptanceReport report = Evaluate(image);
  // Nothing is written once a rule refused, so the thread's guard is not reached.
  const std::vector<FirmwareRuleOutcome> expected = {FirmwareRuleOutcome::Passed, FirmwareRuleOutcome::Passed,
                                                     FirmwareRuleOutcome::Passed, FirmwareRuleOutcome::Passed,
                                                     FirmwareRuleOutcome::Failed, FirmwareRuleOutcome::Failed,
                                                     FirmwareRuleOutcome::Passed, FirmwareRuleOutcome::Passed,
                                                     FirmwareRuleOutcome::Passed, FirmwareRuleOutcome::NotReached};
  EXPECT_EQ(Outcomes(report), expected);
  EXPECT_EQ(report.result, QX_E_FW_WRONG_ITEM);
  // The reason is the model's sentence although the checksum failed as well; that second refusal
  // keeps its own result in its verdict.
  EXPECT_EQ(report.reason, report.rules[4].sentence);
  EXPECT_EQ(report.rules[5].result, QX_E_FW_BAD_IMAGE);
}

struct NotReachedCase {
  const char* name;
  Image (*image)();
  // From this index to the last rule nothing may have run. In each row it directly follows
  // `failed`.
  std::size_t firstNotReached;
  std::size_t failed;
};

const NotReachedCase kNotReachedCases[] = {
    {"no image: nothing after the begin's check runs", [] { return Image{}; }, 1, 0},
    {"no header: none of the header rules runs",
     [] {
       fwtest::FwImageFields fields;
       // Dropping the line makes ParseHeader fail, so the format, model and later rules have no
       // fields to judge.
       fields.fileFormat.reset();
       return Build(fields);
     },
     3, 2},
    {"no usable version: no comparison", [] { return Build(accepttest::WithVersion("21.8")); }, 8, 7},
};

TEST(FirmwareAcceptanceReport, RulesWhoseInputIsMissingAreNotReached) {
  for (const NotReachedCase& row : kNotReachedCases) {
    SCOPED_TRACE(row.name);
    const fw::FirmwareAcceptanceReport report = Evaluate(row.image());
    ASSERT_EQ(report.rules.size(), kRuleCount);
    EXPECT_EQ(report.rules[row.failed].outcome, FirmwareRuleOutcome::Failed);
    for (std::size_t i = row.firstNotReached; i < kRuleCount; ++i) {
      SCOPED_TRACE(kRuleOrder[i]);
      EXPECT_EQ(report.rules[i].outcome, FirmwareRuleOutcome::NotReached);
      // S_OK here does not mean the rule passed. Only the outcome tells NotReached from Passed.
      EXPECT_EQ(report.rules[i].result, S_OK);
      EXPECT_FALSE(report.rules[i].sentence.empty());
    }
    EXPECT_EQ(report.outcome, fw::FirmwareAcceptanceOutcome::Refused);
  }
}

TEST(FirmwareAcceptanceReport, FailedParseStillShowsTheFieldsItRead) {
  fwtest::FwImageFields fields;
  fields.packageVersion.reset();  // read last, so the others are already filled
  const fw::FirmwareAcceptanceReport report = Evaluate(Build(fields));
  EXPECT_FALSE(report.headerParsed);
  EXPECT_EQ(report.result, E_FAIL);
  EXPECT_EQ(report.header.fileFormat, "4");
  EXPECT_EQ(report.header.supportedModelList, "QX A-1");
  EXPECT_TRUE(report.header.packageVersion.empty());
  // E_FAIL says little by itself, so the parser's own status must appear in the ParseHeader
  // sentence.
  EXPECT_NE(report.rules[2].sentence.find("-52012"), std::string::npos);
}

// A value beyond the parser's limit is named as such, not as a payload outside the file.
TEST(FirmwareAcceptanceReport, AnOverlongValueIsNamedAsTheParsersCause) {
  struct Case {
    const char* name;
    Image image;
    const char* cause;
  };
  const std::string tooLong(qxfw::kMaxValueLength + 1, 'M');
  const Case cases[] = {
      {"a header value beyond the limit", Build(accepttest::WithModelList(tooLong.c_str())),
       "a header value is longer than 4096 bytes"},
      {"a section value beyond the limit", Build(accepttest::WithSections({fwtest::FwSection{tooLong, {}, "abc"}})),
       "a header value is longer than 4096 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fw::FirmwareAcceptanceReport report = Evaluate(c.image);
    ASSERT_EQ(report.rules[2].outcome, FirmwareRuleOutcome::Failed);
    EXPECT_EQ(report.rules[2].result, QX_E_FW_BAD_IMAGE);
    EXPECT_NE(report.rules[2].sentence.find(c.cause), std::string::npos) << report.rules[2].sentence;
  }
}

}  // namespace

namespace {

// A hostile file may fill a value up to the parser's limit; the sentences that
// repeat it stay short.
TEST(FirmwareAcceptanceReport, SentencesCutLongValues) {
  // Exactly the limit is still read, so the value gets past the parser and CheckModel is the rule
  // that has to quote it.
  const std::string model(qxfw::kMaxValueLength, 'M');
  const fw::FirmwareAcceptanceReport report = Evaluate(Build(accepttest::WithModelList(model.c_str())));
  ASSERT_EQ(report.header.supportedModelList, model);  // the record itself keeps the whole text
  ASSERT_EQ(report.result, QX_E_FW_WRONG_ITEM);
  // The bound leaves room for two shortened values and 100 bytes of wording around them.
  EXPECT_LT(report.reason.size(), 2 * fw::kShownTextLimit + 100) << report.reason;
  EXPECT_NE(report.reason.find("more bytes"), std::string::npos) << report.reason;
}

}  // namespace

namespace {

// Everything a report says, for comparing two.
std::string Said(const fw::FirmwareAcceptanceReport& report) {
  std::string said =
      std::to_string(static_cast<int>(report.outcome)) + " " + std::to_string(report.result) + " " + report.reason +
      " " + std::to_string(report.headerParsed) + " " + report.header.fileCrc + " " + report.header.fileFormat + " " +
      report.header.supportedModelList + " " + report.header.packageVersion + " " +
      std::to_string(report.computedChecksum.value_or(0)) + " " + std::to_string(report.computedChecksum.has_value()) +
      " " + std::to_string(report.fileVersion.value_or(0)) + " " + std::to_string(report.installedVersion.value_or(0));
  for (const fw::tFirmwareImage& image : report.header.images) {
    said += " [" + image.hardwareTarget + " " + image.byteCount + " " + std::to_string(image.offset) + "]";
  }
  for (const fw::FirmwareRuleVerdict& verdict : report.rules) {
    said += "\n" + verdict.rule + " " + fw::ToString(verdict.outcome) + " " + std::to_string(verdict.result) + " " +
            verdict.sentence;
  }
  return said;
}

// A file's start decides only a refused first line, and then says what the whole file's report says.
TEST(FirmwareAcceptanceReport, TheStartAloneDecidesOnlyAFirstLineAndAsTheWholeFileDoes) {
  const Image valid = Build({});
  Image notFirmware(100000, 0);
  Image lateKey = notFirmware;
  std::copy(valid.begin(), valid.end(), lateKey.begin() + 5000);
  Image cutKey = valid;
  cutKey[8] = 'x';
  struct Row {
    const char* why;
    Image image;
    std::uint32_t startLength;
    bool decided;
  };
  const Row rows[] = {
      {"zeros", notFirmware, 4096, true},
      {"the file far into it", lateKey, 4096, true},
      {"the key's last byte changed", cutKey, 9, true},
      {"a valid file", valid, 64, false},
      {"a start of 8 bytes", notFirmware, 8, false},
      {"the whole file", notFirmware, static_cast<std::uint32_t>(notFirmware.size()), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const auto size = static_cast<std::uint32_t>(row.image.size());
    const std::optional<fw::FirmwareAcceptanceReport> early =
        fw::EvaluateFirmwareStart(row.image.data(), row.startLength, size, "QX A-1", "21.7.0f1", false);
    ASSERT_EQ(early.has_value(), row.decided);
    if (early) {
      EXPECT_EQ(Said(*early), Said(Evaluate(row.image)));
    }
  }
}

}  // namespace
