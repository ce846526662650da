#include "tools/qxfw/PackCommand.h"

#include <sys/stat.h>

#include <string_view>

#include "source/features/firmware/FirmwareVersion.h"
#include "tools/qxfw/AtomicFileWriter.h"
#include "tools/qxfw/FirmwarePacker.h"
#include "tools/qxfw/FileCopy.h"
#include "tools/qxfw/ToolError.h"

namespace qxfwtool {

namespace {

bool PathExists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

ExitCode RunPack(const PackOptions& options, std::ostream& out, std::ostream& err) {
  // Checked first for a clear message; the write itself refuses atomically too.
  if (!options.force && PathExists(options.outputPath)) {
    throw ToolError(ExitCode::kFileError, options.outputPath + " exists (use --force to replace it)");
  }
  std::uint32_t packed = 0;
  if (!nQxControllerSysApiExpert_16_2::ParseFirmwareVersion(options.version, packed) || packed == 0) {
    err << "qxfw: warning: version " << options.version << " is not a valid firmware version; "
        << "the controller will refuse this file\n";
  }
  const qxtools::SealedFileCopy payload = CopyFile(options.payloadPath);
  FirmwarePackage package;
  package.fileFormat = options.fileFormat;
  package.model = options.model;
  package.version = options.version;
  package.target = options.target;
  package.payload = std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size());
  const std::string file = PackFirmwareFile(package);
  WriteFileAtomically(options.outputPath, file, options.force);
  out << "wrote " << options.outputPath << " (" << file.size() << " bytes, payload " << payload.size()
      << " bytes)\n";
  return ExitCode::kOk;
}

}  // namespace qxfwtool
