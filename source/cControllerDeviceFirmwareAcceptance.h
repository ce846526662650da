// Whether the controller accepts a firmware image: the rules UpdateFirmware
// applies, each a small function of its own, so that the update path (which
// stops at the first refusal) and the file tools (which want every verdict)
// run the very same checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hostapi/HostTypes.h"
#include "source/features/firmware/cFwFileParser.h"
#include "source/features/firmware/tFirmwareImage.h"

namespace nQxControllerSysApiExpert_16_2 {

// major.minor.update, a phase letter d/a/b/f, build (digits up to the first
// non-digit; the rest is ignored). False for any other text or a number over
// its limit; `packed` is written only on success.
bool ParseFirmwareVersion(const std::string& text, std::uint32_t& packed);

// The begin step's look at a firmware file: more than 8 bytes at a non-null
// address, starting with "FileCRC::". Raises hostkit::FirmwareBadImageException
// at the item's own raise sites.
void CheckFirstLine(const std::uint8_t* data, std::uint32_t size);

// The rules, in the order the update applies them. Each raises the
// hostkit::HResultException subclass (or the parser's qxerr::Exception) the
// update would fail with, and returns normally when the image passes.
void ValidateImagePresent(const std::uint8_t* data, std::uint32_t size);
void ParseHeader(cFwFileParser& header, const std::uint8_t* data, std::uint32_t size);
void CheckFileFormat(const cFwFileParser& header);
void CheckModel(const cFwFileParser& header, const std::string& modelName);
void CheckChecksum(const cFwFileParser& header, const std::uint8_t* data, std::uint32_t size);
void CheckSections(const cFwFileParser& header);
// The packed file version.
std::uint32_t CheckPackageVersion(const cFwFileParser& header);
// True when the update is to be skipped: the installed version is the same
// and force is off.
bool CompareWithInstalled(std::uint32_t fileVersion, const std::string& installedVersion, bool force);

// The byte count the update thread hands the driver: the section's ByteCount
// text read the way strtoul does. Empty when the payload it describes would
// not lie inside an image of `imageSize` bytes; the thread then writes nothing.
std::optional<std::uint64_t> PayloadByteCount(const tFirmwareImage& section, std::uint64_t imageSize);
// The thread's bounds guard as a rule: raises hostkit::FirmwareBadImageException
// when PayloadByteCount of the first section is empty.
void CheckPayloadBounds(const cFwFileParser& header, std::uint32_t size);

// The checksum a FileCRC text has to match: computeCrc32 over everything after
// the FileCRC line (the text plus "FileCRC::" and CR LF). Empty when the image
// is shorter than that line.
std::optional<std::uint32_t> ComputeFileChecksum(const std::string& fileCrcText, const std::uint8_t* data,
                                                 std::uint32_t size);

// The image checks of UpdateFirmware, once the model name is known: presence,
// header, format, model, checksum, sections.
void ValidateFirmwareImage(cFwFileParser& header, const std::uint8_t* data, std::uint32_t size,
                           const std::string& modelName);
// The version checks of UpdateFirmware; returns skipped.
bool CheckFirmwareVersion(const cFwFileParser& header, const std::string& installedVersion, bool force);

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
// begin step's, UpdateFirmware's and the update thread's. The outcome is what
// an update of this image would end with; a refusal by the thread's bounds
// guard is an update that fails in state 5 after UpdateFirmware accepted it.
FirmwareAcceptanceReport EvaluateFirmwareImage(const std::uint8_t* data, std::uint32_t size,
                                               const std::string& modelName, const std::string& installedVersion,
                                               bool force);

}  // namespace nQxControllerSysApiExpert_16_2
