// Writes a file so that readers see either nothing or the whole content: the
// bytes go to a temporary file beside the target, which then takes its name.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace qxfwtool {

// Without `overwrite`, an existing path is refused even if it appears while
// writing. Raises ToolError(kFileError); the temporary file never stays behind.
void WriteFileAtomically(const std::string& path, std::string_view bytes, bool overwrite);

// Writes `bytes` to `fd` whole (EINTR retried); raises ToolError(kFileError) naming `name`.
void WriteAll(int fd, std::string_view bytes, const std::string& name);

class TemporaryFile;

// The same, written in pieces: nothing appears at `path` until Commit, and the
// temporary file goes if the object is destroyed before.
class AtomicFileOutput {
 public:
  AtomicFileOutput(const std::string& path, bool overwrite);
  AtomicFileOutput(const AtomicFileOutput&) = delete;
  AtomicFileOutput& operator=(const AtomicFileOutput&) = delete;
  ~AtomicFileOutput();

  void Write(std::string_view bytes);
  void Commit();

 private:
  std::string path_;
  bool overwrite_;
  std::unique_ptr<TemporaryFile> temporary_;
};

}  // namespace qxfwtool
