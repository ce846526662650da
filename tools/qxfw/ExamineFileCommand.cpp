#include "tools/qxfw/ExamineFileCommand.h"

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "source/features/firmware/FirmwareVersion.h"
#include "tools/firmwarereport/FirmwareAcceptanceReport.h"
#include "tools/qxfw/FileCopy.h"
#include "tools/qxfw/ToolError.h"

namespace qxfwtool {

namespace {

namespace fw = nQxControllerSysApiExpert_16_2;
using fw::FirmwareAcceptanceOutcome;
using fw::FirmwareAcceptanceReport;
using fw::FirmwareRuleOutcome;
using fw::FirmwareRuleVerdict;

// Without a model only these say whether the file itself is sound.
constexpr const char* kFileRules[] = {"CheckFirstLine", "ValidateImagePresent", "ParseHeader", "CheckChecksum"};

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

const FirmwareRuleVerdict& Verdict(const FirmwareAcceptanceReport& report, const char* rule) {
  for (const FirmwareRuleVerdict& verdict : report.rules) {
    if (verdict.rule == rule) return verdict;
  }
  throw ToolError(ExitCode::kInternal, std::string("no verdict for ") + rule);
}

bool FileIsSound(const FirmwareAcceptanceReport& report) {
  for (const char* rule : kFileRules) {
    if (Verdict(report, rule).outcome != FirmwareRuleOutcome::Passed) return false;
  }
  return true;
}

ExitCode ExitFor(const ExamineOptions& options, const FirmwareAcceptanceReport& report) {
  if (!options.model) return FileIsSound(report) ? ExitCode::kOk : ExitCode::kRefused;
  switch (report.outcome) {
    case FirmwareAcceptanceOutcome::Accepted:
      return ExitCode::kOk;
    case FirmwareAcceptanceOutcome::SkippedSameVersion:
      return ExitCode::kSkipped;
    case FirmwareAcceptanceOutcome::Refused:
      break;
  }
  return ExitCode::kRefused;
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

nlohmann::json RuleJson(const FirmwareRuleVerdict& verdict) {
  return {{"rule", verdict.rule},
          {"outcome", fw::ToString(verdict.outcome)},
          {"result", Hex(static_cast<std::uint32_t>(verdict.result))},
          {"sentence", verdict.sentence}};
}

void PrintJson(const ExamineOptions& options, std::size_t size, const FirmwareAcceptanceReport& report,
               std::ostream& out) {
  nlohmann::json sections = nlohmann::json::array();
  for (const fw::tFirmwareImage& image : report.header.images) {
    sections.push_back({{"target", fw::ShownText(image.hardwareTarget)},
                        {"byteCount", fw::ShownText(image.byteCount)},
                        {"offset", image.offset}});
  }
  nlohmann::json doc = {
      {"file", options.path},
      {"size", size},
      {"header",
       {{"parsed", report.headerParsed},
        {"fileCrc", fw::ShownText(report.header.fileCrc)},
        {"fileFormat", fw::ShownText(report.header.fileFormat)},
        {"supportedModelList", fw::ShownText(report.header.supportedModelList)},
        {"packageVersion", fw::ShownText(report.header.packageVersion)},
        {"sections", sections}}},
  };
  nlohmann::json checksum = RuleJson(Verdict(report, "CheckChecksum"));
  checksum["computed"] = report.computedChecksum ? nlohmann::json(*report.computedChecksum) : nlohmann::json();
  doc["checksum"] = checksum;
  nlohmann::json rules = nlohmann::json::array();
  for (const FirmwareRuleVerdict& verdict : report.rules) {
    if (options.model || IsFileRule(verdict.rule)) rules.push_back(RuleJson(verdict));
  }
  doc["rules"] = rules;
  nlohmann::json verdict = {{"outcome", VerdictWord(options, report)}};
  if (options.model) {
    verdict["model"] = *options.model;
    verdict["installed"] = options.installed;
    verdict["force"] = options.force;
    verdict["result"] = Hex(static_cast<std::uint32_t>(report.result));
    verdict["reason"] = report.reason;
  }
  doc["verdict"] = verdict;
  // Header texts are raw file bytes; anything that is not UTF-8 is replaced.
  out << doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

void PrintText(const ExamineOptions& options, std::size_t size, const FirmwareAcceptanceReport& report,
               std::ostream& out) {
  const fw::FirmwareHeaderFields& header = report.header;
  out << "file:               " << options.path << " (" << size << " bytes)\n"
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
    std::snprintf(line, sizeof line, "  %-12s %-21s", fw::ToString(verdict.outcome), verdict.rule.c_str());
    out << line;
    if (verdict.outcome == FirmwareRuleOutcome::Failed) out << " " << Hex(static_cast<std::uint32_t>(verdict.result));
    out << " " << verdict.sentence << "\n";
  }
  out << "verdict:            " << VerdictWord(options, report);
  if (report.outcome == FirmwareAcceptanceOutcome::Refused) {
    out << " with " << Hex(static_cast<std::uint32_t>(report.result));
  }
  out << ": " << report.reason << "\n";
}

}  // namespace

ExitCode RunExamine(const ExamineOptions& options, std::ostream& out) {
  // The controller goes ahead over a version it cannot read; a person who typed
  // one wants to hear that it does not read, not a verdict built on nothing.
  std::uint32_t installed = 0;
  if (!options.installed.empty() && !fw::ParseFirmwareVersion(options.installed, installed)) {
    throw ToolError(ExitCode::kUsage,
                    "--installed " + options.installed + " is not a firmware version (such as 21.8.0f158)");
  }
  const qxtools::SealedFileCopy file = CopyFile(options.path);
  const FirmwareAcceptanceReport report =
      fw::EvaluateFirmwareImage(file.data(), static_cast<std::uint32_t>(file.size()), options.model.value_or(""),
                                options.installed, options.force);
  if (options.json) {
    PrintJson(options, file.size(), report, out);
  } else {
    PrintText(options, file.size(), report, out);
  }
  return ExitFor(options, report);
}

}  // namespace qxfwtool
