// qxhost check [ITEM] FILE [--force]: judges a firmware file by the item's own
// acceptance rules, without beginning an update.
#include <cstdio>
#include <optional>
#include <utility>

#include "tools/common/FileNameText.h"
#include "tools/common/HResultText.h"
#include "tools/firmwarereport/FirmwareAcceptanceReport.h"
#include "tools/qxhost/commands/Command.h"
#include "tools/qxhost/output/HostFailure.h"
#include "tools/qxhost/output/TextFormat.h"
#include "tools/qxhost/properties/ControllerFacts.h"
#include "tools/qxhost/session/FirmwareImageObject.h"
#include "tools/qxhost/session/ItemChoice.h"
#include "tools/qxhost/update/FirmwareFileArguments.h"
#include "tools/qxhost/update/FirmwareFileName.h"
#include "tools/qxhost/update/FirmwareSignature.h"

namespace qxhost {

namespace {

namespace fw = nQxControllerSysApiExpert_16_2;

// The file name is judged before the image: the update is begun with the
// name's extension as its file type, and the item publishes the pattern it takes.
fw::FirmwareRuleVerdict FileNameVerdict(const std::string& file, const std::optional<std::string>& pattern) {
  fw::FirmwareRuleVerdict verdict;
  verdict.rule = "FileNamePattern";
  // No pattern means there is nothing to judge by, so the rule counts as NotReached. Run stops on
  // Failed only, so such a file can still be accepted.
  if (!pattern) {
    verdict.outcome = fw::FirmwareRuleOutcome::NotReached;
    verdict.sentence = "The item publishes no file pattern.";
  } else if (NameMatchesPattern(file, *pattern)) {
    verdict.outcome = fw::FirmwareRuleOutcome::Passed;
    verdict.sentence = "The file name matches " + *pattern + ".";
  } else {
    verdict.outcome = fw::FirmwareRuleOutcome::Failed;
    // Run reports this same code as the overall result when the name is what refuses the file.
    verdict.result = QX_E_FW_WRONG_ITEM;
    verdict.sentence = "The file name does not match " + *pattern + ", the pattern the item accepts.";
  }
  return verdict;
}

// The first rule: an update judges the signature before the plug-in sees the file.
fw::FirmwareRuleVerdict SignatureRule(const SignatureOutcome& signature) {
  fw::FirmwareRuleVerdict verdict;
  verdict.rule = "TrustedSignature";
  // Three endings are possible. A signature that is not allowed fails the rule; one that is
  // allowed and verified passes it; one that is allowed but not verified is NotReached, with the
  // reason in brackets, and does not refuse the file.
  if (!signature.Allows()) {
    verdict.outcome = fw::FirmwareRuleOutcome::Failed;
    verdict.result = QX_E_FW_BAD_IMAGE;
    verdict.sentence = "Signature: " + signature.Line() + ". " + SignatureRefusalSentence(signature);
  } else {
    verdict.outcome =
        signature.verdict.verified() ? fw::FirmwareRuleOutcome::Passed : fw::FirmwareRuleOutcome::NotReached;
    verdict.sentence = "Signature: " + signature.Line() +
                       (signature.verdict.verified() ? "." : " (" + signature.verdict.reason + ").");
  }
  return verdict;
}

// Run collects the facts and lets Judge examine the file. It then puts the signature and file name
// rules in front of the image rules and derives one verdict from them. Configure binds the options
// to the members, so they hold their values by the time Run reads them.
class CheckCommand final : public Command {
 public:
  const char* Name() const override { return "check"; }
  const char* Description() const override {
    return "judges a firmware file by the item's acceptance rules, without updating";
  }

  void Configure(CLI::App& command) override {
    arguments_.Configure(command);
    command.add_flag("--force", force_, "judge it as a forced update");
    signatureArguments_.Configure(command);
  }

  qxtools::ExitCode Run(PluginSession& session, const Output& output) override {
    const std::string item = ChooseItem(session.Expert(), arguments_.Item());
    const std::string file = arguments_.File();
    const std::string shown = qxtools::FileNameText(file);
    // What is known is handed to the output step by step, ahead of the calls below that can raise
    // HostFailure.
    output.Know("item", item);
    output.Know("file", shown);
    const ControllerFacts facts = ReadControllerFacts(session, item);
    output.Know("model", facts.model);
    output.Know("installed_version", facts.installedVersion);
    qxtools::FileToCopy opened = OpenFirmwareFile(file);
    // The size has to be taken here, because opened is moved into Judge below and must not be read
    // after that.
    const auto size = static_cast<ULONG>(opened.size());  // fits: a larger file is refused on opening
    // Stays "not checked" for a file its start refuses: no more of it is read.
    SignatureOutcome signature;
    // Judge returns the image report and fills signature through the reference, so the signature
    // can be passed on only after this call.
    const fw::FirmwareAcceptanceReport report = Judge(std::move(opened), file, facts, output, signature);
    output.Know("signature", signature.Json());
    // The order matters: the verdict below looks at rules[0] as the signature and rules[1] as the
    // file name. A rule added in front of them would shift those indexes.
    std::vector<fw::FirmwareRuleVerdict> rules = {SignatureRule(signature), FileNameVerdict(file, facts.filePattern)};
    rules.insert(rules.end(), report.rules.begin(), report.rules.end());

    // Refused is the starting point, with the report's own result and reason. Any report outcome
    // other than Accepted or SkippedSameVersion therefore stays refused without a branch of its
    // own.
    const char* outcome = "refused";
    HRESULT result = report.result;
    std::string reason = report.reason;
    // The first failing rule in update order decides, even when the image itself is fine. A file
    // that the report accepts but whose name misses the pattern ends as refused with
    // QX_E_FW_WRONG_ITEM, while its image rules are still listed as passed or failed on their own.
    if (rules[0].outcome == fw::FirmwareRuleOutcome::Failed) {
      result = rules[0].result;
      reason = SignatureRefusalSentence(signature) + " The update would be refused before the plug-in sees the file.";
    } else if (rules[1].outcome == fw::FirmwareRuleOutcome::Failed) {
      result = QX_E_FW_WRONG_ITEM;
      reason = rules[1].sentence + " The update would be refused before the file is examined.";
    } else if (report.outcome == fw::FirmwareAcceptanceOutcome::Accepted) {
      outcome = "accepted";
      result = S_OK;
    } else if (report.outcome == fw::FirmwareAcceptanceOutcome::SkippedSameVersion) {
      outcome = "skipped";
      // S_FALSE is a success code, so FAILED is false for it and a skipped file exits with kOk,
      // just as an accepted one does.
      result = S_FALSE;
    }

    nlohmann::json body = Output::Envelope(Name());
    body["item"] = item;
    body["file"] = shown;
    body["size"] = size;
    body["model"] = facts.model;
    body["installed_version"] = facts.installedVersion;
    // A missing pattern becomes a JSON null, which keeps it apart from a pattern that is an empty
    // string.
    body["file_pattern"] = facts.filePattern ? nlohmann::json(*facts.filePattern) : nlohmann::json();
    body["force"] = force_;
    body["signature"] = signature.Json();
    nlohmann::json rulesJson = nlohmann::json::array();
    std::string text = "item:      " + item + "\nfile:      " + shown + " (" + std::to_string(size) +
                       " bytes)\nmodel:     " + facts.model + "\ninstalled: " + facts.installedVersion +
                       (force_ ? "\nforced:    yes" : "") + "\nrules:\n";
    for (const fw::FirmwareRuleVerdict& verdict : rules) {
      const bool failed = verdict.outcome == fw::FirmwareRuleOutcome::Failed;
      rulesJson.push_back({{"rule", verdict.rule},
                           {"outcome", fw::ToString(verdict.outcome)},
                           {"hresult", HexOf(verdict.result)},
                           {"name", qxtools::DescribeHResult(verdict.result).name},
                           {"sentence", verdict.sentence}});
      // The padded part takes 2 + 12 + 1 + 21 = 36 characters. A longer rule name pushes the
      // sentence to the right, and snprintf cuts the line at 63 characters instead of overrunning
      // the buffer. The sentence has no fixed length, so it is appended to the string separately.
      char line[64];
      std::snprintf(line, sizeof line, "  %-12s %-21s", fw::ToString(verdict.outcome), verdict.rule.c_str());
      text += line;
      // The text shows a code for failed rules only; the JSON carries the code and its name for
      // each rule.
      if (failed) text += " " + HexOf(verdict.result) + " " + qxtools::DescribeHResult(verdict.result).name;
      text += " " + verdict.sentence + "\n";
    }
    body["rules"] = std::move(rulesJson);
    body["outcome"] = outcome;
    body["hresult"] = HexOf(result);
    body["name"] = qxtools::DescribeHResult(result).name;
    body["reason"] = reason;
    text += std::string("verdict:   ") + outcome + ": the update would meet " + HexOf(result) + " " +
            qxtools::DescribeHResult(result).name + ". " + reason + "\n";
    // Header texts are raw file bytes; Output replaces what is not UTF-8.
    const qxtools::ExitCode code = FAILED(result) ? qxtools::ExitCode::kRefused : qxtools::ExitCode::kOk;
    // The exit code goes into the output as well as to the caller, so both must come from the same
    // value.
    output.Result(body, text, code);
    return code;
  }

 private:
  // A file its start refuses costs no copy.
  // The signature is judged on the copy, the bytes an update would hand over.
  fw::FirmwareAcceptanceReport Judge(qxtools::FileToCopy opened, const std::string& file, const ControllerFacts& facts,
                                     const Output& output, SignatureOutcome& signature) const {
    // Both the start check and the full check need the whole file's size, and opened is moved away
    // between them.
    const auto size = static_cast<std::uint32_t>(opened.size());
    // A value here means the start alone already refuses the file. The return leaves signature as
    // the caller made it, and the copy below is never created.
    if (std::optional<fw::FirmwareAcceptanceReport> refused =
            fw::EvaluateFirmwareStart(opened.start(), static_cast<std::uint32_t>(opened.startSize()), size, facts.model,
                                      facts.installedVersion, force_)) {
      return std::move(*refused);
    }
    // The holder stays in scope until the function returns, because bytes is still in use in the
    // last call.
    const ComPtr<ItqSysFirmwareImage> image = CopyFirmwareImage(std::move(opened));
    const std::uint8_t* bytes = nullptr;
    Check(image->GetBytes(&bytes), "GetBytes");
    // A refused signature does not end the judging. The image rules are still evaluated, so the
    // user sees every obstacle in one run, and Run gives the signature precedence afterwards.
    signature = JudgeSignature(bytes, size, file, signatureArguments_, output);
    return fw::EvaluateFirmwareImage(bytes, size, facts.model, facts.installedVersion, force_);
  }

  FirmwareFileArguments arguments_;
  SignatureArguments signatureArguments_;
  // This goes to both the start check and the image check; the two must get the same value, or
  // they would judge different kinds of update.
  bool force_ = false;
};

}  // namespace

std::unique_ptr<Command> MakeCheckCommand() { return std::make_unique<CheckCommand>(); }

}  // namespace qxhost
