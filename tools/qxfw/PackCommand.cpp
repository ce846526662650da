#include "tools/qxfw/PackCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "source/features/firmware/FirmwareVersion.h"
#include "tools/common/FileNameText.h"
#include "tools/common/RegularFile.h"
#include "tools/qxfw/FirmwarePacker.h"
#include "tools/qxfw/PackOutput.h"
#include "tools/qxfw/StreamingChecksum.h"
#include "tools/qxfw/ToolError.h"

namespace qxfwtool {

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20;
constexpr const char* kStandardOutput = "-";

bool PathExists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool ControllerTakesFormat(std::uint32_t format) { return format == 3 || format == 4; }

qxtools::OpenedFile OpenPayload(const std::string& path) {
  try {
    return qxtools::OpenRegularFile(path, std::numeric_limits<std::uint32_t>::max());
  } catch (const qxtools::FileRefused& refused) {
    throw ToolError(qxtools::ExitCode::kFileError, refused.what());
  }
}

[[noreturn]] void PayloadChanged(const std::string& path) {
  throw ToolError(qxtools::ExitCode::kFileError,
                  qxtools::FileNameText(path) + " changed while it was packed; try again once nothing writes to it");
}

// The payload read in pieces from its start, each handed to `take`; the file must
// hold exactly `size` bytes throughout.
template <class Take>
void ReadPayload(const qxtools::OpenedFile& file, const std::string& path, std::uint64_t size, Take take) {
  std::vector<char> buffer(kChunk);
  std::uint64_t done = 0;
  for (;;) {
    const ssize_t n = ::pread(file.fd.get(), buffer.data(), buffer.size(), static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ToolError(qxtools::ExitCode::kFileError, ErrnoText("cannot read " + qxtools::FileNameText(path)));
    if (n == 0) break;
    done += static_cast<std::uint64_t>(n);
    if (done > size) PayloadChanged(path);
    take(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
  if (done != size) PayloadChanged(path);
}

}  // namespace

qxtools::ExitCode RunPack(const PackOptions& options, std::ostream& out, std::ostream& err) {
  const bool toStandardOutput = options.outputPath == kStandardOutput;
  // Checked first for a clear message; the write itself refuses atomically too.
  if (!toStandardOutput && !options.force && PathExists(options.outputPath)) {
    throw ToolError(qxtools::ExitCode::kFileError,
                    qxtools::FileNameText(options.outputPath) + " exists (use --force to replace or write into it)");
  }
  std::uint32_t packed = 0;
  if (!nQxControllerSysApiExpert_16_2::ParseFirmwareVersion(options.version, packed) || packed == 0) {
    err << "qxfw: warning: version " << options.version << " is not a valid firmware version; "
        << "the controller will refuse this file\n";
  }
  if (!ControllerTakesFormat(options.fileFormat)) {
    err << "qxfw: warning: FileFormat " << options.fileFormat << " is not one the controller takes (3 or 4); "
        << "it will refuse this file\n";
  }
  FirmwareFields fields;
  fields.fileFormat = options.fileFormat;
  fields.model = options.model;
  fields.version = options.version;
  fields.target = options.target;

  const qxtools::OpenedFile payload = OpenPayload(options.payloadPath);
  const auto size = static_cast<std::uint64_t>(payload.info.st_size);
  const FirmwareFrame frame = FrameFirmwareFile(fields, size);

  // Two passes keep memory flat whatever the payload's size: the first line names
  // the checksum of all that follows, and the second pass proves that what it
  // writes is what the first one summed.
  StreamingChecksum summed;
  summed.Add(frame.header);
  ReadPayload(payload, options.payloadPath, size, [&](std::string_view piece) { summed.Add(piece); });
  summed.Add(frame.trailer);

  PackOutput output(options.outputPath, options.force);
  StreamingChecksum written;
  output.Write(FirstLine(summed.Value()));
  output.Write(frame.header);
  written.Add(frame.header);
  ReadPayload(payload, options.payloadPath, size, [&](std::string_view piece) {
    written.Add(piece);
    output.Write(piece);
  });
  output.Write(frame.trailer);
  written.Add(frame.trailer);
  if (written.Value() != summed.Value()) PayloadChanged(options.payloadPath);
  output.Commit();

  const std::uint64_t total = FirstLine(summed.Value()).size() + frame.header.size() + size + frame.trailer.size();
  // With the file on stdout (or perhaps on it, through a device), the summary goes to stderr.
  std::ostream& report = output.InPlace() ? err : out;
  report << "wrote " << (toStandardOutput ? std::string("standard output") : qxtools::FileNameText(options.outputPath))
         << " (" << total << " bytes, payload " << size << " bytes)\n";
  return qxtools::ExitCode::kOk;
}

}  // namespace qxfwtool
