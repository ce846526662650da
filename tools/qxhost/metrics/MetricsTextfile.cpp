#include "tools/qxhost/metrics/MetricsTextfile.h"

#include "tools/common/AtomicFileWriter.h"

namespace qxhost {

std::string TextfilePath(const std::string& folder) { return folder + "/" + kTextfileName; }

std::string WriteTextfile(const std::string& folder, const std::string& text) {
  qxtools::AtomicFileOptions options;
  options.overwrite = true;
  // Not ending in .prom while it is written: the collector passes it by.
  options.hiddenTemporary = true;
  // The collector runs as another user: the file is for everyone to read.
  options.mode = 0644;
  options.syncFolder = true;
  try {
    qxtools::WriteFileAtomically(TextfilePath(folder), text, options);
  } catch (const qxtools::FileWriteError& e) {
    return e.what();
  }
  return "";
}

}  // namespace qxhost
