#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "settings/IniContinuation.h"
#include "settings/IniHandle.h"
#include "settings/IniLineParser.h"
#include "settings/IniLineReader.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool Exists(const char* path) {
  struct stat info {};
  return ::stat(path, &info) == 0;
}

bool StartsWith(const std::string& bytes, const char* mark, std::size_t n) {
  return bytes.size() >= n && std::memcmp(bytes.data(), mark, n) == 0;
}

// UTF-16 and UTF-32 files are refused; a UTF-8 mark is skipped.
bool IsWideText(const std::string& head) {
  return StartsWith(head, "\xFF\xFE\x00\x00", 4) || StartsWith(head, "\x00\x00\xFE\xFF", 4) ||
         StartsWith(head, "\xFF\xFE", 2) || StartsWith(head, "\xFE\xFF", 2);
}

std::int32_t ReadSections(std::FILE* file, std::string head, const IniHandle& handle, std::vector<IniSection>& sections,
                          std::uint32_t& firstMalformed) {
  if (StartsWith(head, "\xEF\xBB\xBF", 3)) head.erase(0, 3);
  const std::size_t limit = kIniMaxFileSize - std::min(kIniMaxFileSize, head.size());
  qxini::IniLineReader reader(file, std::move(head), limit);
  qxini::IniLineParser parser(handle, sections);
  std::string line;
  for (;;) {
    const qxini::IniLineReader::Result result = reader.Next(line);
    if (result == qxini::IniLineReader::Result::kReadError) return kIniReadError;
    if (result == qxini::IniLineReader::Result::kTooLarge) return kIniFileMissing;
    if (result == qxini::IniLineReader::Result::kEnd) break;
    parser.Apply(line);
  }
  for (IniSection& section : sections) qxini::JoinContinuationKeys(section.entries);
  firstMalformed = parser.FirstMalformedLine();
  return kIniOk;
}

}  // namespace

std::int32_t IniLoadFile(IniHandle* handle, const char* path) {
  if (handle == nullptr || path == nullptr) return kIniFileMissing;
  // Close-on-exec: the plug-in lives in a host that may start other programs.
  // Non-blocking: a FIFO in the file's place would otherwise stall the caller.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Exists(path) ? kIniCannotOpen : kIniFileMissing;
  FilePtr file(::fdopen(fd, "rb"));
  if (!file) {
    ::close(fd);
    return kIniOutOfMemory;
  }
  try {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return kIniReadError;
    // A folder cannot be read, as before. Otherwise only a regular file of
    // settings size is read: a device, a FIFO or a huge file in its place is no
    // settings file, and the defaults apply.
    if (S_ISDIR(info.st_mode)) return kIniReadError;
    if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > kIniMaxFileSize) return kIniFileMissing;
    const std::time_t modified = info.st_mtime;
    std::string head(4, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), file.get()));
    if (std::ferror(file.get()) != 0) return kIniReadError;
    if (IsWideText(head)) return kIniWideByteOrderMark;

    handle->path = path;
    handle->modificationTime = modified;
    handle->sections.clear();
    handle->lastSection = kIniNoSection;
    handle->firstMalformedLine = 0;
    std::vector<IniSection> sections;
    std::uint32_t firstMalformed = 0;
    const std::int32_t result = ReadSections(file.get(), std::move(head), *handle, sections, firstMalformed);
    // A file that could not be read to its end leaves no half of itself behind.
    if (result != kIniOk) return result;
    handle->sections = std::move(sections);
    handle->firstMalformedLine = firstMalformed;
    return kIniOk;
  } catch (const std::bad_alloc&) {
    handle->sections.clear();
    handle->lastSection = kIniNoSection;
    return kIniOutOfMemory;
  }
}
