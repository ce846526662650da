#include "source/cControllerDeviceFirmwareAcceptance.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "includes/hostkit/HResultExceptions.h"
#include "includes/hostkit/TranslateStatus.h"
#include "source/features/firmware/firmwareImageUtils.h"
#include "status/QxErrException.h"

namespace nQxControllerSysApiExpert_16_2 {

namespace {

constexpr std::string_view kModelPrefix = "QX ";
constexpr const char* kControllerTarget = "EmbeddedController";
// "FileCRC::" and the CR LF that end the first line.
constexpr std::uint64_t kFileCrcLineOverhead = 11;

constexpr char kFirstLineKey[] = "FileCRC::";
constexpr std::uint32_t kFirstLineKeyLength = sizeof kFirstLineKey - 1;
constexpr std::uint32_t kSmallestImage = 9;
static_assert(kFirstLineKeyLength <= kSmallestImage, "the first line's key is read only from a large enough image");
// The begin step's raise sites keep the item's file and their lines.
constexpr std::uint32_t kImageTooSmallLine = 719;
constexpr std::uint32_t kNotAFirmwareFileLine = 725;

constexpr std::uint32_t kMajorLimit = 255;
constexpr std::uint32_t kMinorLimit = 15;
constexpr std::uint32_t kUpdateLimit = 15;
constexpr std::uint32_t kBuildLimit = 16383;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One number of a version text: "0" alone, or 1-9 followed by digits.
bool ReadVersionNumber(const std::string& text, std::size_t& at, std::uint32_t limit, std::uint32_t& value) {
  if (at >= text.size() || !IsDigit(text[at])) return false;
  if (text[at] == '0') {
    ++at;
    value = 0;
    return at >= text.size() || !IsDigit(text[at]);
  }
  std::uint32_t v = 0;
  while (at < text.size() && IsDigit(text[at])) {
    v = v * 10 + static_cast<std::uint32_t>(text[at] - '0');
    if (v > limit) return false;  // checked per digit, so v never overflows
    ++at;
  }
  value = v;
  return true;
}

bool ReadSeparator(const std::string& text, std::size_t& at) {
  if (at >= text.size() || text[at] != '.') return false;
  ++at;
  return true;
}

bool ReadPhase(const std::string& text, std::size_t& at, std::uint32_t& phase) {
  if (at >= text.size()) return false;
  constexpr std::string_view kPhases = "dabf";  // ordered: development < alpha < beta < final
  const std::size_t found = kPhases.find(text[at]);
  if (found == std::string_view::npos) return false;
  phase = static_cast<std::uint32_t>(found);
  ++at;
  return true;
}

// strtol and strtoul want NUL-terminated text. Header texts can be long and
// hold anything, so the number they would read is copied into a short buffer
// first: white space skipped, the sign kept, leading zeros dropped, and at most
// 21 significant digits (already past the range of a 64-bit long, so a longer
// run overflows the same way).
class NumberText {
 public:
  explicit NumberText(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && IsCSpace(text[at])) ++at;
    std::size_t n = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) buffer_[n++] = text[at++];
    bool zeros = false;
    while (at < text.size() && text[at] == '0') {
      zeros = true;
      ++at;
    }
    const std::size_t digitsStart = n;
    while (at < text.size() && IsDigit(text[at]) && n - digitsStart < kMaxDigits) buffer_[n++] = text[at++];
    if (n == digitsStart && zeros) buffer_[n++] = '0';
    buffer_[n] = '\0';
  }

  const char* c_str() const { return buffer_.data(); }

 private:
  static constexpr std::size_t kMaxDigits = 21;
  static bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
  std::array<char, kMaxDigits + 2> buffer_{};  // sign, digits, NUL
};

std::uint32_t ReadLow32AsStrtol(const std::string& text) {
  const long value = std::strtol(NumberText(text).c_str(), nullptr, 10);
  return static_cast<std::uint32_t>(static_cast<unsigned long>(value));
}

unsigned long ReadAsStrtoul(const std::string& text) { return std::strtoul(NumberText(text).c_str(), nullptr, 10); }

std::string_view WithoutModelPrefix(const std::string& text) {
  std::string_view view = text;
  if (view.substr(0, kModelPrefix.size()) == kModelPrefix) view.remove_prefix(kModelPrefix.size());
  return view;
}

}  // namespace

bool ParseFirmwareVersion(const std::string& text, std::uint32_t& packed) {
  std::size_t at = 0;
  std::uint32_t major = 0, minor = 0, update = 0, phase = 0, build = 0;
  const bool ok = ReadVersionNumber(text, at, kMajorLimit, major) && ReadSeparator(text, at) &&
                  ReadVersionNumber(text, at, kMinorLimit, minor) && ReadSeparator(text, at) &&
                  ReadVersionNumber(text, at, kUpdateLimit, update) && ReadPhase(text, at, phase) &&
                  ReadVersionNumber(text, at, kBuildLimit, build);
  if (!ok) return false;
  packed = major << 24 | minor << 20 | update << 16 | phase << 14 | build;
  return true;
}

void CheckFirstLine(const std::uint8_t* data, std::uint32_t size) {
  const auto site = [](std::uint32_t line) {
    return SourceInfo{"source/cControllerDevice", line, qxsrc::kComponent};
  };
  if (size < kSmallestImage || data == nullptr) throw hostkit::FirmwareBadImageException(site(kImageTooSmallLine));
  if (!std::equal(kFirstLineKey, kFirstLineKey + kFirstLineKeyLength, reinterpret_cast<const char*>(data))) {
    throw hostkit::FirmwareBadImageException(site(kNotAFirmwareFileLine));
  }
}

std::optional<std::uint64_t> PayloadByteCount(const tFirmwareImage& section, std::uint64_t imageSize) {
  const std::uint64_t count = ReadAsStrtoul(section.byteCount);
  if (section.offset > imageSize || count > imageSize - section.offset) return std::nullopt;
  return count;
}

void CheckPayloadBounds(const cFwFileParser& header, std::uint32_t size) {
  if (!PayloadByteCount(header.getImages().front(), size)) QX_THROW(hostkit::FirmwareBadImageException);
}

void ValidateImagePresent(const std::uint8_t* data, std::uint32_t size) {
  if (data == nullptr || size == 0) QX_THROW(hostkit::FirmwareBadImageException);
}

void ParseHeader(cFwFileParser& header, const std::uint8_t* data, std::uint32_t size) { header.parse(data, size); }

void CheckFileFormat(const cFwFileParser& header) {
  const std::uint32_t format = ReadLow32AsStrtol(header.getFileFormat());
  if (format < 3) QX_THROW(hostkit::FirmwareBadImageException);
  if (format > 4) QX_THROW(hostkit::FirmwareNewerVersionException);
}

void CheckModel(const cFwFileParser& header, const std::string& modelName) {
  // The list names one model; the whole text must match, not a part of it.
  if (WithoutModelPrefix(header.getSupportedModelList()) != WithoutModelPrefix(modelName)) {
    QX_THROW(hostkit::FirmwareWrongItemException);
  }
}

std::optional<std::uint32_t> ComputeFileChecksum(const std::string& fileCrcText, const std::uint8_t* data,
                                                 std::uint32_t size) {
  const std::uint64_t skip = fileCrcText.size() + kFileCrcLineOverhead;
  if (data == nullptr || skip > size) return std::nullopt;
  return computeCrc32(data + skip, static_cast<std::uint32_t>(size - skip));
}

void CheckChecksum(const cFwFileParser& header, const std::uint8_t* data, std::uint32_t size) {
  const std::string& fileCrc = header.getFileCRC();
  // An image shorter than its own FileCRC line has no checksum region to read.
  const std::optional<std::uint32_t> checksum = ComputeFileChecksum(fileCrc, data, size);
  if (!checksum) QX_THROW(hostkit::FirmwareBadImageException);
  // Compared at full width, so a text beyond 32 bits never matches.
  if (ReadAsStrtoul(fileCrc) != *checksum) QX_THROW(hostkit::FirmwareBadImageException);
}

void CheckSections(const cFwFileParser& header) {
  const std::vector<tFirmwareImage>& images = header.getImages();
  if (images.size() > 1) QX_THROW(hostkit::FirmwareBadImageException);
  if (images.front().hardwareTarget != kControllerTarget) QX_THROW(hostkit::FirmwareNewerVersionException);
}

std::uint32_t CheckPackageVersion(const cFwFileParser& header) {
  std::uint32_t version = 0;
  if (!ParseFirmwareVersion(header.getPackageVersion(), version) || version == 0) {
    QX_THROW(hostkit::FirmwareBadVersionException);
  }
  return version;
}

bool CompareWithInstalled(std::uint32_t fileVersion, const std::string& installedVersion, bool force) {
  std::uint32_t installed = 0;
  // An installed version that cannot be read does not hold the update back.
  if (!ParseFirmwareVersion(installedVersion, installed)) return false;
  if (force) return false;
  if (fileVersion < installed) QX_THROW(hostkit::FirmwareOlderVersionException);
  return fileVersion == installed;
}

void ValidateFirmwareImage(cFwFileParser& header, const std::uint8_t* data, std::uint32_t size,
                           const std::string& modelName) {
  ValidateImagePresent(data, size);
  ParseHeader(header, data, size);
  CheckFileFormat(header);
  CheckModel(header, modelName);
  CheckChecksum(header, data, size);
  CheckSections(header);
}

bool CheckFirmwareVersion(const cFwFileParser& header, const std::string& installedVersion, bool force) {
  return CompareWithInstalled(CheckPackageVersion(header), installedVersion, force);
}

std::string ShownText(const std::string& text) {
  if (text.size() <= kShownTextLimit) return text;
  return text.substr(0, kShownTextLimit) + "... (" + std::to_string(text.size() - kShownTextLimit) + " more bytes)";
}

const char* ToString(FirmwareRuleOutcome outcome) {
  switch (outcome) {
    case FirmwareRuleOutcome::Passed: return "passed";
    case FirmwareRuleOutcome::Failed: return "failed";
    case FirmwareRuleOutcome::NotReached: return "not reached";
  }
  return "unknown";
}

const char* ToString(FirmwareAcceptanceOutcome outcome) {
  switch (outcome) {
    case FirmwareAcceptanceOutcome::Accepted: return "accepted";
    case FirmwareAcceptanceOutcome::SkippedSameVersion: return "skipped: same version";
    case FirmwareAcceptanceOutcome::Refused: return "refused";
  }
  return "unknown";
}

namespace {

std::string Quoted(const std::string& text) { return "\"" + ShownText(text) + "\""; }

std::string Hex32(std::uint32_t value) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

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
  try {
    fields.images = header.getImages();
  } catch (const hostkit::HResultException&) {
  }
  return fields;
}

struct RuleFailure {
  HRESULT result;
  std::int32_t status;  // the platform status when the rule raised one, else 0
};

// Runs one rule and records its verdict. `check` returns the sentence for a
// pass; `explain` the sentence for a failure.
template <typename Check, typename Explain>
bool RunRule(FirmwareAcceptanceReport& report, const char* rule, bool reachable, const char* notReached,
             Check&& check, Explain&& explain) {
  FirmwareRuleVerdict verdict;
  verdict.rule = rule;
  if (!reachable) {
    verdict.sentence = notReached;
    report.rules.push_back(std::move(verdict));
    return false;
  }
  std::optional<RuleFailure> failure;
  try {
    verdict.sentence = check();
    verdict.outcome = FirmwareRuleOutcome::Passed;
  } catch (const hostkit::HResultException& e) {
    failure = RuleFailure{e.Code(), 0};
  } catch (const qxerr::Exception& e) {
    failure = RuleFailure{hostkit::TranslateStatus(e.Code()), e.Code()};
  }
  if (failure) {
    verdict.outcome = FirmwareRuleOutcome::Failed;
    verdict.result = failure->result;
    verdict.sentence = explain(*failure);
  }
  const bool passed = verdict.outcome == FirmwareRuleOutcome::Passed;
  report.rules.push_back(std::move(verdict));
  return passed;
}

std::string ExplainParseFailure(const RuleFailure& failure) {
  if (failure.status == qxfw::kMissing) {
    return "The header could not be read: a header line or its line end is missing (status -52012).";
  }
  if (failure.status != 0) {
    return "The header could not be read (status " + std::to_string(failure.status) + ").";
  }
  return "The header could not be read: an image section's payload lies outside the file.";
}

}  // namespace

FirmwareAcceptanceReport EvaluateFirmwareImage(const std::uint8_t* data, std::uint32_t size,
                                               const std::string& modelName, const std::string& installedVersion,
                                               bool force) {
  FirmwareAcceptanceReport report;
  cFwFileParser header;
  const char* const kNoHeader = "Not checked: the header could not be read.";

  const bool begun = RunRule(
      report, "CheckFirstLine", true, "",
      [&] {
        CheckFirstLine(data, size);
        return std::string("The file begins with \"FileCRC::\", as the begin step requires.");
      },
      [&](const RuleFailure&) {
        if (data == nullptr || size <= 8) {
          return std::string("The begin step refuses an image of 8 bytes or less.");
        }
        return std::string("The begin step refuses the file: its first 9 bytes are not \"FileCRC::\".");
      });

  const bool present = RunRule(
      report, "ValidateImagePresent", begun, "Not checked: the begin step refuses the file.",
      [&] {
        ValidateImagePresent(data, size);
        return "The image holds " + std::to_string(size) + " bytes.";
      },
      [](const RuleFailure&) { return std::string("The image is empty."); });

  const bool parsed = RunRule(
      report, "ParseHeader", present, "Not checked: there is no image.",
      [&] {
        ParseHeader(header, data, size);
        return std::string("The header and ") + std::to_string(ReadFields(header).images.size()) +
               " image section(s) were read.";
      },
      ExplainParseFailure);
  report.headerParsed = parsed;
  if (present) report.header = ReadFields(header);
  const FirmwareHeaderFields& fields = report.header;
  if (!fields.fileCrc.empty()) report.computedChecksum = ComputeFileChecksum(fields.fileCrc, data, size);
  std::uint32_t packed = 0;
  if (ParseFirmwareVersion(fields.packageVersion, packed)) report.fileVersion = packed;
  if (ParseFirmwareVersion(installedVersion, packed)) report.installedVersion = packed;

  RunRule(
      report, "CheckFileFormat", parsed, kNoHeader,
      [&] {
        CheckFileFormat(header);
        return "FileFormat " + ShownText(fields.fileFormat) + " is supported.";
      },
      [&](const RuleFailure& f) {
        if (fields.fileFormat.empty()) return std::string("FileFormat is empty.");
        if (f.result == QX_E_FW_NEWER_VERSION) {
          return "FileFormat " + Quoted(fields.fileFormat) + " needs newer software; 3 and 4 are supported.";
        }
        return "FileFormat " + Quoted(fields.fileFormat) + " is older than 3 or not a number.";
      });

  RunRule(
      report, "CheckModel", parsed, kNoHeader,
      [&] {
        CheckModel(header, modelName);
        return "The file is for this model, " + Quoted(modelName) + ".";
      },
      [&](const RuleFailure&) {
        if (fields.supportedModelList.empty()) return std::string("SupportedModelList is empty.");
        return "The file is for " + Quoted(fields.supportedModelList) + ", not for " + Quoted(modelName) + ".";
      });

  RunRule(
      report, "CheckChecksum", parsed, kNoHeader,
      [&] {
        CheckChecksum(header, data, size);
        return "FileCRC " + ShownText(fields.fileCrc) + " matches the checksum.";
      },
      [&](const RuleFailure&) {
        if (fields.fileCrc.empty()) return std::string("FileCRC is empty.");
        if (!report.computedChecksum) return std::string("The image is shorter than its FileCRC line.");
        return "FileCRC " + Quoted(fields.fileCrc) + " does not match the checksum " +
               std::to_string(*report.computedChecksum) + ".";
      });

  RunRule(
      report, "CheckSections", parsed, kNoHeader,
      [&] {
        CheckSections(header);
        return std::string("One image section, for ") + kControllerTarget + ".";
      },
      [&](const RuleFailure& f) {
        if (fields.images.empty()) return std::string("The file holds no complete image section.");
        if (f.result == QX_E_FW_NEWER_VERSION) {
          return "The section's target " + Quoted(fields.images.front().hardwareTarget) + " is not " +
                 kControllerTarget + ".";
        }
        return "The file holds " + std::to_string(fields.images.size()) + " image sections; only one is accepted.";
      });

  std::uint32_t fileVersion = 0;
  const bool versionUsable = RunRule(
      report, "CheckPackageVersion", parsed, kNoHeader,
      [&] {
        fileVersion = CheckPackageVersion(header);
        return "PackageVersion " + ShownText(fields.packageVersion) + " (" + Hex32(fileVersion) + ").";
      },
      [&](const RuleFailure&) {
        if (fields.packageVersion.empty()) return std::string("PackageVersion is empty.");
        return "PackageVersion " + Quoted(fields.packageVersion) + " is not a valid version, or is 0.";
      });

  bool skipped = false;
  const bool goesAhead = RunRule(
      report, "CompareWithInstalled", versionUsable, "Not checked: the package version is not usable.",
      [&] {
        skipped = CompareWithInstalled(fileVersion, installedVersion, force);
        if (!report.installedVersion) {
          return "The installed version " + Quoted(installedVersion) + " cannot be read; the update goes ahead.";
        }
        if (skipped) return std::string("The installed firmware has the same version; nothing to install.");
        if (fileVersion > *report.installedVersion) return "Newer than the installed " + ShownText(installedVersion) + ".";
        if (fileVersion == *report.installedVersion) return std::string("The same version as installed, forced.");
        return "Older than the installed " + ShownText(installedVersion) + ", forced.";
      },
      [&](const RuleFailure&) {
        return "PackageVersion " + ShownText(fields.packageVersion) + " is older than the installed " +
               ShownText(installedVersion) +
               "; only a forced update installs it.";
      });

  bool accepted = goesAhead && !skipped;
  for (const FirmwareRuleVerdict& verdict : report.rules) {
    if (verdict.outcome == FirmwareRuleOutcome::Failed) accepted = false;
  }
  RunRule(
      report, "CheckPayloadBounds", accepted,
      skipped ? "Not checked: nothing is written." : "Not checked: the update does not start.",
      [&] {
        CheckPayloadBounds(header, size);
        const std::uint64_t count = PayloadByteCount(fields.images.front(), size).value_or(0);
        return "The update thread writes " + std::to_string(count) + " payload bytes from offset " +
               std::to_string(fields.images.front().offset) + ", inside the image.";
      },
      [&](const RuleFailure&) {
        return "ByteCount " + Quoted(fields.images.front().byteCount) +
               ", as the update thread reads it, reaches past the end of the image: the update would fail in "
               "state 5 with the invalid file message.";
      });

  for (const FirmwareRuleVerdict& verdict : report.rules) {
    if (verdict.outcome == FirmwareRuleOutcome::Failed) {
      report.outcome = FirmwareAcceptanceOutcome::Refused;
      report.result = verdict.result;
      report.reason = verdict.sentence;
      return report;
    }
  }
  report.outcome = skipped ? FirmwareAcceptanceOutcome::SkippedSameVersion : FirmwareAcceptanceOutcome::Accepted;
  report.reason = skipped ? "The controller would skip the update: this version is already installed."
                          : "The controller would accept this image.";
  return report;
}

}  // namespace nQxControllerSysApiExpert_16_2
