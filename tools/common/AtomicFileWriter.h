// Writes a file so that readers see either what was there before or the whole
// new content: the bytes go to a temporary file beside the target, are synced,
// and the temporary file then takes the target's name.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qxtools {

// A failed step of the write: what() names it and the file; Error() is its errno.
class FileWriteError : public std::runtime_error {
 public:
  FileWriteError(const std::string& what, int error) : std::runtime_error(what), error_(error) {}
  int Error() const noexcept { return error_; }

 private:
  int error_;
};

struct AtomicFileOptions {
  // Without it an existing target is refused (EEXIST), even one that appears while writing.
  // With it, only a regular file is replaced (EINVAL otherwise).
  bool overwrite = false;
  // The temporary file's name starts with a dot, so a reader of the folder's
  // *.prom files, say, passes it by.
  bool hiddenTemporary = false;
  // The file's mode; below 0, what a plain create gives (0666 less the umask).
  int mode = -1;
  // Also sync the folder, so the new name outlives a crash.
  bool syncFolder = false;
};

class TemporaryFile;

// Written in pieces: nothing appears at `path` until Commit, and the temporary
// file goes if the object is destroyed before. Each step raises FileWriteError.
class AtomicFileOutput {
 public:
  AtomicFileOutput(const std::string& path, AtomicFileOptions options);
  AtomicFileOutput(const AtomicFileOutput&) = delete;
  AtomicFileOutput& operator=(const AtomicFileOutput&) = delete;
  ~AtomicFileOutput();

  void Write(std::string_view bytes);
  void Commit();

 private:
  std::string path_;
  AtomicFileOptions options_;
  std::unique_ptr<TemporaryFile> temporary_;
};

// The same in one step.
void WriteFileAtomically(const std::string& path, std::string_view bytes, AtomicFileOptions options);

}  // namespace qxtools
