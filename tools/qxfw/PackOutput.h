// Where qxfw pack writes: standard output; a regular file (or a new name),
// replaced atomically; or a device, a FIFO or a link to one, written in place
// so the node itself stays. A folder or a socket is refused.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "tools/common/AtomicFileWriter.h"
#include "tools/common/UniqueFd.h"

namespace qxfwtool {

class PackOutput {
 public:
  // Raises ToolError (a file error) when the output cannot be opened or is refused.
  PackOutput(const std::string& path, bool overwrite);

  void Write(std::string_view bytes);
  void Commit();

  // Whether the bytes go into something other than a file of this name.
  bool InPlace() const { return !file_; }

 private:
  std::string shown_;
  std::unique_ptr<qxtools::AtomicFileOutput> file_;
  qxtools::UniqueFd inPlace_;  // unset for standard output
};

}  // namespace qxfwtool
