// Whether the controller accepts a firmware image: the rules the begin step,
// UpdateFirmware and the update thread apply, each a small function of its own,
// so that the update path (which stops at the first refusal) and the file tools'
// report (which wants every verdict) run the very same checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "source/features/firmware/FirmwareVersion.h"
#include "source/features/firmware/HeaderNumber.h"
#include "source/features/firmware/cFwFileParser.h"
#include "source/features/firmware/tFirmwareImage.h"

namespace nQxControllerSysApiExpert_16_2 {

// The one hardware target an image section may name.
constexpr const char* kControllerHardwareTarget = "EmbeddedController";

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
// The packed file version. A text that the controller's version attribute
// would not give back as written (not UTF-8, or holding a NUL) is a bad image.
std::uint32_t CheckPackageVersion(const cFwFileParser& header);
// True when the update is to be skipped: the installed version is the same
// and force is off.
bool CompareWithInstalled(std::uint32_t fileVersion, const std::string& installedVersion, bool force);

// What the update thread would hand the driver, judged before it starts:
// raises hostkit::FirmwareBadImageException when PayloadByteCount of the first
// section is empty (no payload, or one reaching past the image).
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

}  // namespace nQxControllerSysApiExpert_16_2
