/*
 * Judges one firmware file and prints the result as text or JSON, with an exit code to match.
 * RunExamine first tries to settle a refusal on the file's start, and copies and evaluates the
 * whole file only when that gives no report or a key asks for a signature check. Without a model
 * the verdict rests on the file rules alone; with one it follows the report's overall outcome. The
 * exit code and the verdict word are derived separately from the same report, so a change to one
 * has to be matched in the other.
 */
#include "tools/qxfw/ExamineFileCommand.h"

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "source/features/firmware/FirmwareVersion.h"
#include "tools/common/FileNameText.h"
#include "tools/common/HResultText.h"
#include "tools/firmwarereport/FirmwareAcceptanceReport.h"
#include "tools/qxfw/FileCopy.h"
#include "tools/qxfw/OfflineSignature.h"
#include "tools/qxfw/ToolError.h"
#include "tools/signature/VerdictText.h"

namespace qxfwtool {

namespace {

namespace fw = nQxControllerSysApiExpert_16_2;
using fw::FirmwareAcceptanceOutcome;
using fw::FirmwareAcceptanceReport;
using fw::FirmwareRuleOutcome;
using fw::FirmwareRuleVerdict;

// Without a model only these say whether the file itself is sound.
constexpr const char* kFileRules[] = {"CheckFirstLine", "ValidateImagePresent", "ParseHeader", "CheckChecksum"};

// Eleven characters hold 0x, eight digits and the terminator: 1 becomes 0x00000001.
std::string Hex(std::uint32_t value) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

bool IsFileRule(const std::string& rule) {
  for (const char* name : kFileRules) {
    if (rule == name) return true;
  }
  return false;
}

// The reference points into the report, so it lives no longer than that. A name that no verdict
// carries raises an internal error, which means kFileRules has to match the names the report uses.
const FirmwareRuleVerdict& Verdict(const FirmwareAcceptanceReport& report, const char* rule) {
  for (const FirmwareRuleVerdict& verdict : report.rules) {
    if (verdict.rule == rule) return verdict;
  }
  throw ToolError(qxtools::ExitCode::kInternal, std::string("no verdict for ") + rule);
}

// A rule that was not reached counts against the file just like a failed one: nothing has shown
// that it holds.
bool FileIsSound(const FirmwareAcceptanceReport& report) {
  for (const char* rule : kFileRules) {
    if (Verdict(report, rule).outcome != FirmwareRuleOutcome::Passed) return false;
  }
  return true;
}

qxtools::ExitCode ExitFor(const ExamineOptions& options, const FirmwareAcceptanceReport& report) {
  // Without a model the rules ran against an empty model name, so the report's overall outcome
  // says nothing useful here and is passed over.
  if (!options.model) return FileIsSound(report) ? qxtools::ExitCode::kOk : qxtools::ExitCode::kRefused;
  // A skip is a success, as qxhost check and update count it; the verdict tells them apart.
  return report.outcome == FirmwareAcceptanceOutcome::Refused ? qxtools::ExitCode::kRefused : qxtools::ExitCode::kOk;
}

const char* VerdictWord(const ExamineOptions& options, const FirmwareAcceptanceReport& report) {
  if (!options.model) return FileIsSound(report) ? "valid" : "invalid";
  switch (report.outcome) {
    case FirmwareAcceptanceOutcome::Accepted:
      return "accepted";
    case FirmwareAcceptanceOutcome::SkippedSameVersion:
      return "skipped";
    case FirmwareAcceptanceOutcome::Refused:
      break;
  }
  return "refused";
}

// What an update of the file would meet: the skip is S_FALSE, as qxhost check says.
HRESULT VerdictResult(const FirmwareAcceptanceReport& report) {
  // For a skip no rule has failed and the report's own result is S_OK, which would look the same
  // as an acceptance.
  return report.outcome == FirmwareAcceptanceOutcome::SkippedSameVersion ? S_FALSE : report.result;
}

nlohmann::json RuleJson(const FirmwareRuleVerdict& verdict) {
  return {{"rule", verdict.rule},
          {"outcome", fw::ToString(verdict.outcome)},
          {"hresult", Hex(static_cast<std::uint32_t>(verdict.result))},
          {"name", qxtools::DescribeHResult(verdict.result).name},
          {"sentence", verdict.sentence}};
}

// A header number as the file holds it: the number when the text is one, else
// null beside the text itself under `key`_text.
void NumberField(nlohmann::json& object, const std::string& key, const std::string& text, std::uint64_t limit) {
  std::uint64_t value = 0;
  // Twenty digits are the length of the largest 64-bit number, 18446744073709551615. Longer texts
  // are shown as text, even if they only have leading zeros; an empty one is no number either.
  bool readable = !text.empty() && text.size() <= 20;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      readable = false;
      break;
    }
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so value never wraps. With the limit 4294967295 and 429496729
    // read so far, a digit 5 gives (limit - 5) / 10 = 429496729 and passes, while a digit 6 gives
    // 429496728 and is rejected.
    if (value > (limit - digit) / 10) {
      readable = false;
      break;
    }
    value = value * 10 + digit;
  }
  if (readable) {
    object[key] = value;
  } else {
    object[key] = nullptr;
    // The text comes from the file and may be long, so it goes through ShownText like the other
    // header texts.
    object[key + "_text"] = fw::ShownText(text);
  }
}

nlohmann::json ExamineJson(const ExamineOptions& options, std::size_t size, const FirmwareAcceptanceReport& report) {
  constexpr std::uint64_t kU32 = 0xFFFFFFFFu;
  nlohmann::json sections = nlohmann::json::array();
  for (const fw::tFirmwareImage& image : report.header.images) {
    nlohmann::json section = {{"target", fw::ShownText(image.hardwareTarget)}, {"offset", image.offset}};
    // The limit is the full 64-bit range, so a byte count larger than any accepted file still
    // shows as a number.
    NumberField(section, "byte_count", image.byteCount, ~std::uint64_t{0});
    sections.push_back(std::move(section));
  }
  nlohmann::json header = {{"parsed", report.headerParsed},
                           {"supported_model_list", fw::ShownText(report.header.supportedModelList)},
                           {"package_version", fw::ShownText(report.header.packageVersion)},
                           {"sections", sections}};
  NumberField(header, "file_crc", report.header.fileCrc, kU32);
  NumberField(header, "file_format", report.header.fileFormat, kU32);
  nlohmann::json doc = {
      {"command", "inspect"}, {"file", qxtools::FileNameText(options.path)}, {"size", size}, {"header", header}};
  nlohmann::json checksum = RuleJson(Verdict(report, "CheckChecksum"));
  // Null when no checksum was computed, so that a reader does not take a missing value for a
  // checksum of 0.
  checksum["computed"] = report.computedChecksum ? nlohmann::json(*report.computedChecksum) : nlohmann::json();
  doc["checksum"] = checksum;
  nlohmann::json rules = nlohmann::json::array();
  for (const FirmwareRuleVerdict& verdict : report.rules) {
    // Without a model the remaining verdicts are left out, as they were reached with an empty
    // model name.
    if (options.model || IsFileRule(verdict.rule)) rules.push_back(RuleJson(verdict));
  }
  doc["rules"] = rules;
  nlohmann::json verdict = {{"outcome", VerdictWord(options, report)}};
  if (options.model) {
    const HRESULT result = VerdictResult(report);
    verdict["model"] = *options.model;
    verdict["installed_version"] = options.installed;
    verdict["force"] = options.force;
    verdict["hresult"] = Hex(static_cast<std::uint32_t>(result));
    verdict["name"] = qxtools::DescribeHResult(result).name;
    verdict["reason"] = report.reason;
  }
  doc["verdict"] = verdict;
  return doc;
}

void PrintText(const ExamineOptions& options, std::size_t size, const FirmwareAcceptanceReport& report,
               std::ostream& out) {
  const fw::FirmwareHeaderFields& header = report.header;
  out << "file:               " << qxtools::FileNameText(options.path) << " (" << size << " bytes)\n"
      << "FileCRC:            " << fw::ShownText(header.fileCrc) << "\n"
      << "FileFormat:         " << fw::ShownText(header.fileFormat) << "\n"
      << "SupportedModelList: " << fw::ShownText(header.supportedModelList) << "\n"
      << "PackageVersion:     " << fw::ShownText(header.packageVersion) << "\n"
      << "sections:           " << header.images.size() << "\n";
  for (std::size_t i = 0; i < header.images.size(); ++i) {
    const fw::tFirmwareImage& image = header.images[i];
    out << "  [" << i << "] target " << fw::ShownText(image.hardwareTarget) << ", byte count "
        << fw::ShownText(image.byteCount) << ", offset " << image.offset << "\n";
  }
  const FirmwareRuleVerdict& checksum = Verdict(report, "CheckChecksum");
  out << "checksum:           " << fw::ToString(checksum.outcome) << ": " << checksum.sentence << "\n";
  if (!options.model) {
    if (!FileIsSound(report)) {
      for (const char* rule : kFileRules) {
        const FirmwareRuleVerdict& verdict = Verdict(report, rule);
        // Rules that were not reached stay silent here; the failed rule that stopped them gives
        // the reason.
        if (verdict.outcome == FirmwareRuleOutcome::Failed) out << "problem:            " << verdict.sentence << "\n";
      }
    }
    out << "verdict:            " << VerdictWord(options, report) << "\n";
    return;
  }
  out << "rules (model " << *options.model << ", installed "
      << (options.installed.empty() ? std::string("unknown") : options.installed) << (options.force ? ", forced" : "")
      << "):\n";
  for (const FirmwareRuleVerdict& verdict : report.rules) {
    char line[64];
    // Pads the outcome and the rule name into columns; snprintf cuts a line that would not fit the
    // buffer.
    std::snprintf(line, sizeof line, "  %-12s %-21s", fw::ToString(verdict.outcome), verdict.rule.c_str());
    out << line;
    if (verdict.outcome == FirmwareRuleOutcome::Failed) out << " " << Hex(static_cast<std::uint32_t>(verdict.result));
    out << " " << verdict.sentence << "\n";
  }
  out << "verdict:            " << VerdictWord(options, report);
  // A skip or a refusal names its HRESULT, the skip as S_FALSE; an acceptance has only its reason.
  if (report.outcome != FirmwareAcceptanceOutcome::Accepted) {
    const HRESULT result = VerdictResult(report);
    out << " with " << Hex(static_cast<std::uint32_t>(result)) << " " << qxtools::DescribeHResult(result).name;
  }
  out << ": " << report.reason << "\n";
}

}  // namespace

qxtools::ExitCode RunExamine(const ExamineOptions& options, const qxtools::DocumentFrame& frame, std::ostream& out) {
  // The controller goes ahead over a version it cannot read; a person who typed
  // one wants to hear that it does not read, not a verdict built on nothing.
  std::uint32_t installed = 0;
  // Only whether the text parses matters here: the number is dropped and the evaluation gets the
  // text itself. An empty text means the installed version is unknown and is let through.
  if (!options.installed.empty() && !fw::ParseFirmwareVersion(options.installed, installed)) {
    throw ToolError(qxtools::ExitCode::kUsage,
                    "--installed " + options.installed + " is not a firmware version (such as 21.8.0f158)");
  }
  qxtools::FileToCopy opened = OpenFileToCopy(options.path);
  const auto size = static_cast<std::uint32_t>(opened.size());  // fits: a larger file is refused on opening
  const std::string model = options.model.value_or("");
  // A signature covers every byte, so only a file judged without a key is refused on its start alone.
  std::optional<FirmwareAcceptanceReport> report;
  if (options.key.empty()) {
    // Stays empty when the start does not settle a refusal, which sends the file down the full
    // path below.
    report = RefusedOnItsStart(opened, model, options.installed, options.force);
  }
  std::optional<qxsignature::SignatureVerdict> signature;
  if (!report) {
    // The opened file is given up here, so its size had to be taken before.
    const qxtools::SealedFileCopy file = CopyFile(std::move(opened));
    report = fw::EvaluateFirmwareImage(file.data(), static_cast<std::uint32_t>(file.size()), model, options.installed,
                                       options.force);
    if (!options.key.empty()) {
      // Checked on the same copy the rules were applied to, so both verdicts speak of the same
      // bytes.
      signature = InspectSignature(file.data(), file.size(), options.path, options.key, options.signature);
    }
  }
  qxtools::ExitCode code = ExitFor(options, *report);
  // A signature can only make the result worse: one that does not verify turns success into a
  // refusal, and one that does never lifts a refusal. This comes before the output because the
  // JSON frame carries the code as well.
  if (signature && !signature->verified() && code == qxtools::ExitCode::kOk) code = qxtools::ExitCode::kRefused;
  if (options.json) {
    // Takes the size noted on opening, as a file refused on its start has no copy to ask.
    nlohmann::json doc = ExamineJson(options, size, *report);
    if (signature) doc["signature"] = qxsignature::VerdictJson(*signature);
    // Header texts and the trusted comment are raw bytes; anything that is not UTF-8 is replaced.
    out << frame.Framed(std::move(doc), ToInt(code)).dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
        << "\n";
  } else {
    PrintText(options, size, *report, out);
    if (signature) out << "signature:          " << qxsignature::VerdictLine(*signature) << "\n";
  }
  return code;
}

}  // namespace qxfwtool
