// A file judged on its start and on what it reads of the rest in pieces, before
// a copy of it is made: a file refused anyway costs memory of its start only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tools/common/SealedFileCopy.h"
#include "tools/firmwarereport/FirmwareAcceptanceReport.h"

namespace nQxControllerSysApiExpert_16_2 {

// Hands the file's bytes [offset, offset + length) to `take` piece by piece
// until `take` returns false; raises when they cannot be read.
using FilePieces = std::function<void(std::uint64_t offset, std::uint64_t length,
                                      const std::function<bool(const std::uint8_t*, std::size_t)>& take)>;

// The whole-file report of a file of `size` bytes, when its first `length`
// bytes, with scans and the checksum of the rest read through `pieces`, decide
// it a refusal: a refused first line, or a header the parser refuses or
// leaves without a complete image section. None when the file may be
// accepted, or only the whole file tells.
std::optional<FirmwareAcceptanceReport> EvaluateFirmwareStart(const std::uint8_t* start, std::uint32_t length,
                                                              std::uint32_t size, const FilePieces& pieces,
                                                              const std::string& modelName,
                                                              const std::string& installedVersion, bool force);

// The same for an opened file, read from its descriptor; raises
// qxtools::FileRefused when the file changed while it was read.
std::optional<FirmwareAcceptanceReport> EvaluateFirmwareStart(const qxtools::FileToCopy& file,
                                                              const std::string& modelName,
                                                              const std::string& installedVersion, bool force);

}  // namespace nQxControllerSysApiExpert_16_2
