// The check tools predict an update: for any file that passes its checksum,
// EvaluateFirmwareImage (what qxfw inspect and qxhost check report) ends as the
// update's own steps do, run one after the other as the begin and
// UpdateFirmware run them; and an accepted file hands the driver a non-empty
// payload inside the image and a version text that reads back.
//
// Input: one byte of flags (bit 0 force, bits 1-2 the installed version, bits
// 3-4 how many of the next bytes come before "FileCRC::", at most 2), those
// bytes, then everything after the FileCRC line. The target writes the FileCRC
// the file needs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "includes/firmwareImageUtils.h"
#include "includes/hostkit/HResultException.h"
#include "includes/hostkit/TranslateStatus.h"
#include "qx/util/Utf8.h"
#include "source/cControllerDeviceFirmwareAcceptance.h"
#include "status/QxErrException.h"
#include "tools/firmwarereport/FirmwareAcceptanceReport.h"

namespace {

namespace fw = nQxControllerSysApiExpert_16_2;

constexpr std::size_t kMaxInput = 1U << 16;
constexpr const char* kModel = "QX A-1";
constexpr const char* kInstalled[] = {"21.8.0f158", "21.7.0f1", "none", "0.0.0d0"};
constexpr std::size_t kCrcDigits = 10;
// The checksum covers everything from the FileCRC text's length + 11 on.
constexpr std::size_t kHashedFrom = kCrcDigits + 11;

void Require(bool condition) {
  if (!condition) std::abort();
}

// The file with a FileCRC of ten digits (leading zeros read as strtoul reads
// them). With at most two bytes before the key the digits lie outside the
// hashed range, so the FileCRC written is the one the file needs.
std::vector<std::uint8_t> WithFileCrc(const std::string& lead, const std::uint8_t* body, std::size_t size) {
  std::string file = lead + "FileCRC::" + std::string(kCrcDigits, '0') + "\r\n";
  file.append(reinterpret_cast<const char*>(body), size);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
  const std::uint32_t crc =
      file.size() > kHashedFrom
          ? computeCrc32(bytes + kHashedFrom, static_cast<std::uint32_t>(file.size() - kHashedFrom))
          : 0;
  char digits[kCrcDigits + 1];
  std::snprintf(digits, sizeof digits, "%010u", crc);
  file.replace(lead.size() + 9, kCrcDigits, digits);
  return {file.begin(), file.end()};
}

struct Ending {
  fw::FirmwareAcceptanceOutcome outcome = fw::FirmwareAcceptanceOutcome::Refused;
  HRESULT result = S_OK;
};

// The update's steps, as they follow each other in a real update.
Ending Update(const std::vector<std::uint8_t>& image, const char* installed, bool force) {
  const auto size = static_cast<std::uint32_t>(image.size());
  const std::uint8_t* data = image.empty() ? nullptr : image.data();
  Ending ending;
  try {
    fw::CheckFirstLine(data, size);
    fw::cFwFileParser header;
    fw::ValidateFirmwareImage(header, data, size, kModel);
    if (fw::CheckFirmwareVersion(header, installed, force)) {
      ending.outcome = fw::FirmwareAcceptanceOutcome::SkippedSameVersion;
      return ending;
    }
    fw::CheckPayloadBounds(header, size);
    // The driver's side: the thread hands it a payload inside the image, and
    // never an empty one, which the controller fails.
    const fw::tFirmwareImage& first = header.getImages().front();
    const std::optional<std::uint64_t> count = fw::PayloadByteCount(first, size);
    Require(count.has_value() && *count > 0);
    Require(first.offset <= size && *count <= size - first.offset);
    // What the thread writes into the version attribute reads back as UTF-8.
    const std::string& version = header.getPackageVersion();
    Require(version.find('\0') == std::string::npos);
    (void)qx::util::ToWide(version);
    ending.outcome = fw::FirmwareAcceptanceOutcome::Accepted;
  } catch (const hostkit::HResultException& e) {
    ending.result = e.Code();
  } catch (const qxerr::Exception& e) {
    ending.result = hostkit::TranslateStatus(e.Code());
  }
  return ending;
}

// A start shorter than most inputs, so that both sides of the decision are met.
constexpr std::uint32_t kStartLength = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  const std::uint8_t flags = data[0];
  const bool force = (flags & 1) != 0;
  const char* installed = kInstalled[(flags >> 1) & 3];
  std::size_t leadLength = (flags >> 3) & 3;
  if (leadLength > 2) leadLength = 0;
  if (leadLength > size - 1) leadLength = size - 1;
  const std::string lead(reinterpret_cast<const char*>(data) + 1, leadLength);
  const std::vector<std::uint8_t> image = WithFileCrc(lead, data + 1 + leadLength, size - 1 - leadLength);

  const Ending update = Update(image, installed, force);
  const fw::FirmwareAcceptanceReport predicted =
      fw::EvaluateFirmwareImage(image.data(), static_cast<std::uint32_t>(image.size()), kModel, installed, force);
  Require(predicted.outcome == update.outcome);
  Require(predicted.result == update.result);
  // What the tools decide from a file's start alone is what they decide from all of it.
  const auto imageSize = static_cast<std::uint32_t>(image.size());
  const std::uint32_t length = imageSize < kStartLength ? imageSize : kStartLength;
  if (const std::optional<fw::FirmwareAcceptanceReport> early =
          fw::EvaluateFirmwareStart(image.data(), length, imageSize, kModel, installed, force)) {
    Require(early->outcome == predicted.outcome && early->result == predicted.result &&
            early->reason == predicted.reason && early->rules.size() == predicted.rules.size());
  }
  return 0;
}
