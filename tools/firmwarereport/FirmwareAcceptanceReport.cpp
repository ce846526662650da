#include "tools/firmwarereport/FirmwareAcceptanceReport.h"

#include <cstdio>
#include <string>
#include <utility>

#include "includes/firmwareImageUtils.h"
#include "includes/hostkit/HResultExceptions.h"
#include "includes/hostkit/TranslateStatus.h"
#include "qx/util/RaiseSiteLines.h"
#include "source/cControllerDeviceFirmwareAcceptance.h"
#include "status/QxErrException.h"

namespace nQxControllerSysApiExpert_16_2 {

// Counts bytes, not characters, so a multi-byte character at the limit can be split.
std::string ShownText(const std::string& text) {
  if (text.size() <= kShownTextLimit) return text;
  return text.substr(0, kShownTextLimit) + "... (" + std::to_string(text.size() - kShownTextLimit) + " more bytes)";
}

const char* ToString(FirmwareRuleOutcome outcome) {
  switch (outcome) {
    case FirmwareRuleOutcome::Passed:
      return "passed";
    case FirmwareRuleOutcome::Failed:
      return "failed";
    case FirmwareRuleOutcome::NotReached:
      return "not reached";
  }
  // Reached only by a value outside the enumeration; the switch has no default, which lets a
  // compiler warn about a newly added outcome.
  return "unknown";
}

const char* ToString(FirmwareAcceptanceOutcome outcome) {
  switch (outcome) {
    case FirmwareAcceptanceOutcome::Accepted:
      return "accepted";
    case FirmwareAcceptanceOutcome::SkippedSameVersion:
      return "skipped: same version";
    case FirmwareAcceptanceOutcome::Refused:
      return "refused";
  }
  return "unknown";
}

namespace {

const char* const kNoHeader = "Not checked: the header could not be read.";

std::string Quoted(const std::string& text) { return "\"" + ShownText(text) + "\""; }

std::string Hex32(std::uint32_t value) {
  // Exactly enough for "0x", eight digits and the terminating zero; 0x12 becomes "0x00000012".
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Takes the accessor as a member pointer so that the text fields share one handler. Without it,
// one empty field would end the reading of all the others.
std::string TextOrEmpty(const cFwFileParser& header, const std::string& (cFwFileParser::*get)() const) {
  try {
    return (header.*get)();
  } catch (const hostkit::HResultException&) {
    return {};  // the accessor refuses an empty field
  }
}

FirmwareHeaderFields ReadFields(const cFwFileParser& header) {
  FirmwareHeaderFields fields;
  fields.fileCrc = TextOrEmpty(header, &cFwFileParser::getFileCRC);
  fields.fileFormat = TextOrEmpty(header, &cFwFileParser::getFileFormat);
  fields.supportedModelList = TextOrEmpty(header, &cFwFileParser::getSupportedModelList);
  fields.packageVersion = TextOrEmpty(header, &cFwFileParser::getPackageVersion);
  // If the sections cannot be had, `images` stays empty and the text fields already read are kept.
  try {
    fields.images = header.getImages();
  } catch (const hostkit::HResultException&) {
  }
  return fields;
}

// One evaluation: the image, the controller's facts and what the rules found so far.
struct Evaluation {
  // The data pointer and the two string references are borrowed from EvaluateFirmwareImage's
  // arguments, so an Evaluation must not outlive that call. The members are initialised by
  // position there: a new or moved member has to be matched in that list.
  const std::uint8_t* data;
  std::uint32_t size;
  const std::string& modelName;
  const std::string& installedVersion;
  bool force;
  cFwFileParser header;
  FirmwareAcceptanceReport report;
  std::uint32_t fileVersion = 0;  // set by CheckPackageVersion
  bool skipped = false;           // set by CompareWithInstalled

  const FirmwareHeaderFields& fields() const { return report.header; }

  // Gives false for a rule that failed, was blocked or has no verdict yet. A blocker can therefore
  // depend only on rows above its own.
  bool Passed(const char* rule) const {
    for (const FirmwareRuleVerdict& verdict : report.rules) {
      if (verdict.rule == rule) return verdict.outcome == FirmwareRuleOutcome::Passed;
    }
    return false;
  }

  // Blocked rules do not count as failures here.
  bool AnyFailed() const {
    for (const FirmwareRuleVerdict& verdict : report.rules) {
      if (verdict.outcome == FirmwareRuleOutcome::Failed) return true;
    }
    return false;
  }
};

struct RuleFailure {
  HRESULT result;
  std::int32_t status;  // the platform status when the rule raised one, else 0
  bool valueTooLong = false;  // a header value longer than the parser takes
};

// The raise site in the payload says which of the parser's bad-image refusals it was.
bool RaisedForTooLongValue(const hostkit::HResultException& ex) {
  const char* payload = ex.Payload();
  if (payload == nullptr) return false;
  const std::string site =
      std::string("\"file\":\"source/features/firmware/cFwFileParser\",\"line\":") +
      std::to_string(qxline::parser::kValueTooLong) + ",";
  return std::string(payload).find(site) != std::string::npos;
}

// A rule of the report: when it is reached, how it runs, and how its refusal
// is explained. `blocker` gives the sentence for a rule its predecessors kept
// from running, or null when it runs; `check` runs the rule and returns the
// sentence for a pass; `explain` the sentence for a failure; `record`, when
// set, keeps what a reached rule read for the report.
struct RuleRow {
  const char* rule;
  const char* (*blocker)(const Evaluation&);
  std::string (*check)(Evaluation&);
  // Runs before the verdict is stored and before `record`, so it must not count on either for its
  // own row.
  std::string (*explain)(const Evaluation&, const RuleFailure&);
  // Runs after the verdict is stored, for passed and failed rules alike, but not for blocked ones.
  void (*record)(Evaluation&);
};

// When each rule runs: the order of the update's steps.
const char* Always(const Evaluation&) { return nullptr; }
// Looks at the rule directly before it. A refused first line thus blocks the presence rule, which
// blocks the header rule, and so on down the table.
const char* AfterBegin(const Evaluation& e) {
  return e.Passed("CheckFirstLine") ? nullptr : "Not checked: the begin step refuses the file.";
}
const char* AfterPresence(const Evaluation& e) {
  return e.Passed("ValidateImagePresent") ? nullptr : "Not checked: there is no image.";
}
// Asks only whether the header was parsed, so the five rules that use this run independently: a
// file with both a wrong model and a wrong checksum gets both told.
const char* AfterHeader(const Evaluation& e) { return e.report.headerParsed ? nullptr : kNoHeader; }
// The comparison needs e.fileVersion, which stays 0 unless CheckPackageVersion passed; running it
// anyway would compare against version 0.
const char* AfterPackageVersion(const Evaluation& e) {
  return e.Passed("CheckPackageVersion") ? nullptr : "Not checked: the package version is not usable.";
}
const char* WhenUpdateStarts(const Evaluation& e) {
  // A passed comparison is not enough, since CheckModel, for example, may have failed without
  // blocking it.
  if (e.Passed("CompareWithInstalled") && !e.skipped && !e.AnyFailed()) return nullptr;
  // The skip is named first: a file of the installed version for another model gets "nothing is
  // written" here, although the report as a whole is refused.
  return e.skipped ? "Not checked: nothing is written." : "Not checked: the update does not start.";
}

std::string PassFirstLine(Evaluation& e) {
  // As in the other Pass functions, a refusal leaves as an exception, so the line after the call
  // is reached only on a pass.
  CheckFirstLine(e.data, e.size);
  return std::string("The file begins with \"") + qxfw::kFileCrcKey + "\", as the begin step requires.";
}
std::string ExplainFirstLine(const Evaluation& e, const RuleFailure&) {
  // Separates the two causes by size: 8 bytes end here, while 9 bytes get the sentence about the
  // wrong beginning.
  if (e.data == nullptr || e.size <= 8) return "The begin step refuses an image of 8 bytes or less.";
  return std::string("The begin step refuses the file: its first 9 bytes are not \"") + qxfw::kFileCrcKey + "\".";
}

std::string PassPresence(Evaluation& e) {
  ValidateImagePresent(e.data, e.size);
  return "The image holds " + std::to_string(e.size) + " bytes.";
}
std::string ExplainPresence(const Evaluation&, const RuleFailure&) { return "The image is empty."; }

std::string PassHeader(Evaluation& e) {
  ParseHeader(e.header, e.data, e.size);
  return std::string("The header and ") + std::to_string(ReadFields(e.header).images.size()) +
         " image section(s) were read.";
}
std::string ExplainHeader(const Evaluation&, const RuleFailure& failure) {
  if (failure.status == qxfw::kMissing) {
    return "The header could not be read: a header line or its line end is missing (status -52012).";
  }
  if (failure.status != 0) {
    return "The header could not be read (status " + std::to_string(failure.status) + ").";
  }
  if (failure.valueTooLong) {
    return "The header could not be read: a header value is longer than " + std::to_string(qxfw::kMaxValueLength) +
           " bytes.";
  }
  return "The header could not be read: an image section's payload lies outside the file.";
}
// The header as far as it was read, also from a file whose parse failed.
void RecordHeader(Evaluation& e) {
  e.report.headerParsed = e.Passed("ParseHeader");
  e.report.header = ReadFields(e.header);
  const FirmwareHeaderFields& fields = e.fields();
  if (!fields.fileCrc.empty()) e.report.computedChecksum = ComputeFileChecksum(fields.fileCrc, e.data, e.size);
  std::uint32_t packed = 0;
  if (ParseFirmwareVersion(fields.packageVersion, packed)) e.report.fileVersion = packed;
}

std::string PassFileFormat(Evaluation& e) {
  CheckFileFormat(e.header);
  return "FileFormat " + ShownText(e.fields().fileFormat) + " is supported.";
}
std::string ExplainFileFormat(const Evaluation& e, const RuleFailure& failure) {
  const std::string& format = e.fields().fileFormat;
  if (format.empty()) return "FileFormat is empty.";
  // The same rule refuses with different codes, and the code picks the sentence; anything but
  // "newer" is told as too old or not a number.
  if (failure.result == QX_E_FW_NEWER_VERSION) {
    return "FileFormat " + Quoted(format) + " needs newer software; 3 and 4 are supported.";
  }
  return "FileFormat " + Quoted(format) + " is older than 3 or not a number.";
}

std::string PassModel(Evaluation& e) {
  CheckModel(e.header, e.modelName);
  return "The file is for this model, " + Quoted(e.modelName) + ".";
}
std::string ExplainModel(const Evaluation& e, const RuleFailure&) {
  const std::string& models = e.fields().supportedModelList;
  if (models.empty()) return "SupportedModelList is empty.";
  return "The file is for " + Quoted(models) + ", not for " + Quoted(e.modelName) + ".";
}

std::string PassChecksum(Evaluation& e) {
  CheckChecksum(e.header, e.data, e.size);
  return "FileCRC " + ShownText(e.fields().fileCrc) + " matches the checksum.";
}
std::string ExplainChecksum(const Evaluation& e, const RuleFailure&) {
  const std::string& fileCrc = e.fields().fileCrc;
  if (fileCrc.empty()) return "FileCRC is empty.";
  // Tested before the value is dereferenced below; the checksum is absent when none could be
  // computed.
  if (!e.report.computedChecksum) return "The image is shorter than its FileCRC line.";
  return "FileCRC " + Quoted(fileCrc) + " does not match the checksum " + std::to_string(*e.report.computedChecksum) +
         ".";
}

std::string PassSections(Evaluation& e) {
  CheckSections(e.header);
  return std::string("One image section, for ") + kControllerHardwareTarget + ".";
}
std::string ExplainSections(const Evaluation& e, const RuleFailure& failure) {
  const std::vector<tFirmwareImage>& images = e.fields().images;
  if (images.empty()) return "The file holds no complete image section.";
  // For this rule the "newer version" code stands for a foreign hardware target. The empty case is
  // handled above, so front() has an element.
  if (failure.result == QX_E_FW_NEWER_VERSION) {
    return "The section's target " + Quoted(images.front().hardwareTarget) + " is not " + kControllerHardwareTarget +
           ".";
  }
  return "The file holds " + std::to_string(images.size()) + " image sections; only one is accepted.";
}

std::string PassPackageVersion(Evaluation& e) {
  e.fileVersion = CheckPackageVersion(e.header);
  return "PackageVersion " + ShownText(e.fields().packageVersion) + " (" + Hex32(e.fileVersion) + ").";
}
std::string ExplainPackageVersion(const Evaluation& e, const RuleFailure& failure) {
  const std::string& version = e.fields().packageVersion;
  if (version.empty()) return "PackageVersion is empty.";
  if (failure.result == QX_E_FW_BAD_IMAGE) {
    return "PackageVersion is not UTF-8 text without NUL bytes: the controller would not give it back as written.";
  }
  return "PackageVersion " + Quoted(version) + " is not a valid version, or is 0.";
}

std::string PassInstalled(Evaluation& e) {
  // An equal version that is skipped still counts as passed; the flag alone tells WhenUpdateStarts
  // and the final outcome about it.
  e.skipped = CompareWithInstalled(e.fileVersion, e.installedVersion, e.force);
  const std::optional<std::uint32_t>& installed = e.report.installedVersion;
  // EvaluateFirmwareImage parsed the installed version before the first rule ran; no value means
  // the text was unreadable. This test must precede the comparisons that dereference it.
  if (!installed) {
    return "The installed version " + Quoted(e.installedVersion) + " cannot be read; the update goes ahead.";
  }
  if (e.skipped) return "The installed firmware has the same version; nothing to install.";
  // The comparison has already let the update go ahead, so "forced" is concluded from the numbers:
  // file 0x00000002 over installed 0x00000003 gives "Older than the installed", with "forced" at
  // the end.
  if (e.fileVersion > *installed) return "Newer than the installed " + ShownText(e.installedVersion) + ".";
  if (e.fileVersion == *installed) return "The same version as installed, forced.";
  return "Older than the installed " + ShownText(e.installedVersion) + ", forced.";
}
std::string ExplainInstalled(const Evaluation& e, const RuleFailure&) {
  return "PackageVersion " + ShownText(e.fields().packageVersion) + " is older than the installed " +
         ShownText(e.installedVersion) + "; only a forced update installs it.";
}

std::string PassPayloadBounds(Evaluation& e) {
  CheckPayloadBounds(e.header, e.size);
  const tFirmwareImage& first = e.fields().images.front();
  const std::uint64_t count = PayloadByteCount(first, e.size).value_or(0);
  return "The update thread writes " + std::to_string(count) + " payload bytes from offset " +
         std::to_string(first.offset) + ", inside the image.";
}
std::string ExplainPayloadBounds(const Evaluation& e, const RuleFailure&) {
  const std::string& byteCount = e.fields().images.front().byteCount;
  if (ReadAsStrtoul(byteCount) == 0) {
    return "ByteCount " + Quoted(byteCount) + " reads as 0: the controller would be handed an empty payload.";
  }
  return "ByteCount " + Quoted(byteCount) + ", as the update reads it, reaches past the end of the image.";
}

// The begin step's rule, then UpdateFirmware's in its order; the last judges
// what the update thread would hand the driver.
constexpr RuleRow kRules[] = {
    {"CheckFirstLine", Always, PassFirstLine, ExplainFirstLine, nullptr},
    {"ValidateImagePresent", AfterBegin, PassPresence, ExplainPresence, nullptr},
    {"ParseHeader", AfterPresence, PassHeader, ExplainHeader, RecordHeader},
    {"CheckFileFormat", AfterHeader, PassFileFormat, ExplainFileFormat, nullptr},
    {"CheckModel", AfterHeader, PassModel, ExplainModel, nullptr},
    {"CheckChecksum", AfterHeader, PassChecksum, ExplainChecksum, nullptr},
    {"CheckSections", AfterHeader, PassSections, ExplainSections, nullptr},
    {"CheckPackageVersion", AfterHeader, PassPackageVersion, ExplainPackageVersion, nullptr},
    {"CompareWithInstalled", AfterPackageVersion, PassInstalled, ExplainInstalled, nullptr},
    {"CheckPayloadBounds", WhenUpdateStarts, PassPayloadBounds, ExplainPayloadBounds, nullptr},
};

// Runs one row and records its verdict.
void RunRule(Evaluation& e, const RuleRow& row) {
  FirmwareRuleVerdict verdict;
  verdict.rule = row.rule;
  if (const char* blocked = row.blocker(e)) {
    verdict.sentence = blocked;
    e.report.rules.push_back(std::move(verdict));
    return;
  }
  std::optional<RuleFailure> failure;
  try {
    verdict.sentence = row.check(e);
    verdict.outcome = FirmwareRuleOutcome::Passed;
  } catch (const hostkit::HResultException& ex) {
    failure = RuleFailure{ex.Code(), 0, RaisedForTooLongValue(ex)};
  } catch (const qxerr::Exception& ex) {
    failure = RuleFailure{hostkit::TranslateStatus(ex.Code()), ex.Code()};
  }
  if (failure) {
    verdict.outcome = FirmwareRuleOutcome::Failed;
    verdict.result = failure->result;
    verdict.sentence = row.explain(e, *failure);
  }
  e.report.rules.push_back(std::move(verdict));
  if (row.record != nullptr) row.record(e);
}

}  // namespace

FirmwareAcceptanceReport EvaluateFirmwareImage(const std::uint8_t* data, std::uint32_t size,
                                               const std::string& modelName, const std::string& installedVersion,
                                               bool force) {
  Evaluation e{data, size, modelName, installedVersion, force, cFwFileParser(), FirmwareAcceptanceReport(), 0, false};
  std::uint32_t installed = 0;
  // Done before the rules run, since PassInstalled reads it; an unreadable text leaves it unset.
  if (ParseFirmwareVersion(installedVersion, installed)) e.report.installedVersion = installed;
  for (const RuleRow& row : kRules) RunRule(e, row);

  FirmwareAcceptanceReport& report = e.report;
  // Table order decides: if CheckModel and CheckChecksum both failed, the report takes the model's
  // code and sentence, and the checksum's verdict stays in the list.
  for (const FirmwareRuleVerdict& verdict : report.rules) {
    if (verdict.outcome == FirmwareRuleOutcome::Failed) {
      report.outcome = FirmwareAcceptanceOutcome::Refused;
      report.result = verdict.result;
      report.reason = verdict.sentence;
      // `report` is a reference into `e`, so a plain return would copy it.
      return std::move(report);
    }
  }
  // Reached only without a failed rule, so a refusal outranks a skip.
  report.outcome = e.skipped ? FirmwareAcceptanceOutcome::SkippedSameVersion : FirmwareAcceptanceOutcome::Accepted;
  report.reason = e.skipped ? "The controller would skip the update: this version is already installed."
                            : "The controller would accept this image.";
  return std::move(report);
}

std::optional<FirmwareAcceptanceReport> EvaluateFirmwareStart(const std::uint8_t* start, std::uint32_t length,
                                                              std::uint32_t size, const std::string& modelName,
                                                              const std::string& installedVersion, bool force) {
  // With more than 8 bytes the begin step reads only the first 9, and a refused
  // first line leaves every later rule unreached: nothing else of the file shows.
  if (start == nullptr || length >= size || length < qxfw::kFileCrcKeyLength) return std::nullopt;
  try {
    CheckFirstLine(start, length);
    return std::nullopt;
  } catch (const hostkit::HResultException&) {
  }
  return EvaluateFirmwareImage(start, length, modelName, installedVersion, force);
}

}  // namespace nQxControllerSysApiExpert_16_2
