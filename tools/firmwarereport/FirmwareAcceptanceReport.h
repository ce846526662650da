// The file tools' report on a firmware image: every acceptance rule the
// controller applies, each with its verdict and a sentence on why. The rules
// are the controller's own (cControllerDeviceFirmwareAcceptance.h); only the
// tools carry this report, the plug-in never does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hostapi/HostTypes.h"
#include "source/features/firmware/tFirmwareImage.h"

namespace nQxControllerSysApiExpert_16_2 {

enum class FirmwareRuleOutcome { Passed, Failed, NotReached };
enum class FirmwareAcceptanceOutcome { Accepted, SkippedSameVersion, Refused };

struct FirmwareRuleVerdict {
  std::string rule;  // the rule function's name
  FirmwareRuleOutcome outcome = FirmwareRuleOutcome::NotReached;
  HRESULT result = S_OK;  // what the update would fail with; S_OK unless failed
  std::string sentence;
};

// The header texts as far as they were read; empty where absent.
struct FirmwareHeaderFields {
  std::string fileCrc;
  std::string fileFormat;
  std::string supportedModelList;
  std::string packageVersion;
  std::vector<tFirmwareImage> images;
};

struct FirmwareAcceptanceReport {
  std::vector<FirmwareRuleVerdict> rules;  // every rule, in the update's order
  bool headerParsed = false;
  FirmwareHeaderFields header;
  std::optional<std::uint32_t> computedChecksum;
  std::optional<std::uint32_t> fileVersion;       // packed, when the text parses
  std::optional<std::uint32_t> installedVersion;  // packed, when the text parses
  FirmwareAcceptanceOutcome outcome = FirmwareAcceptanceOutcome::Refused;
  HRESULT result = S_OK;  // the first failing rule's HRESULT, S_OK otherwise
  std::string reason;     // one sentence: why accepted, skipped or refused
};

// A file's text as a report shows it: whole when short, else its first
// kShownTextLimit bytes and how many were left out. A hostile file may make its
// texts long; reports that repeat them stay small.
constexpr std::size_t kShownTextLimit = 160;
std::string ShownText(const std::string& text);

const char* ToString(FirmwareRuleOutcome outcome);
const char* ToString(FirmwareAcceptanceOutcome outcome);

// Runs every rule that its predecessors let run and reports each verdict: the
// begin step's and UpdateFirmware's. The outcome is what an update of this
// image would end with.
FirmwareAcceptanceReport EvaluateFirmwareImage(const std::uint8_t* data, std::uint32_t size,
                                               const std::string& modelName, const std::string& installedVersion,
                                               bool force);

// The same report for a file of `size` bytes when its first `length` bytes
// already decide it: a first line that the begin step refuses, whatever
// follows. None when the rest of the file is needed.
std::optional<FirmwareAcceptanceReport> EvaluateFirmwareStart(const std::uint8_t* start, std::uint32_t length,
                                                              std::uint32_t size, const std::string& modelName,
                                                              const std::string& installedVersion, bool force);

}  // namespace nQxControllerSysApiExpert_16_2
