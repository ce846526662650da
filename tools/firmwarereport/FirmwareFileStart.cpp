#include "tools/firmwarereport/FirmwareFileStart.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "includes/firmwareImageUtils.h"
#include "includes/hostkit/HResultExceptions.h"
#include "includes/oskit/quarks/StatusBlock.h"
#include "source/cControllerDeviceFirmwareAcceptance.h"
#include "tools/firmwarereport/StreamingChecksum.h"

namespace nQxControllerSysApiExpert_16_2 {

namespace {

// The header lines in the order the parser reads them.
constexpr const char* kHeaderKeys[] = {qxfw::kFileFormatKey, qxfw::kFileCrcKey, qxfw::kSupportedModelListKey,
                                       qxfw::kPackageVersionKey};
constexpr char kSectionEnd[] = "\r\n\r\n";
// The FileCRC key and the CR LF that end the first line.
constexpr std::uint64_t kFileCrcLineOverhead = qxfw::kFileCrcKeyLength + 2;

using Bytes = std::vector<std::uint8_t>;

// What the parser is handed instead of the file: the file's start, on which it
// reaches the same fields and the same refusal as on the whole file.
struct ParserView {
  const std::uint8_t* start;
  std::uint32_t length;  // less than the file's size
  std::uint32_t size;
  const FilePieces& pieces;
  Bytes bytes;

  // The first p >= from where `text` lies in the file with `tail` bytes after it.
  std::optional<std::uint64_t> FindInFile(std::uint64_t from, std::string_view text, std::uint64_t tail) const {
    std::optional<std::uint64_t> found;
    Bytes window;
    std::uint64_t windowAt = from;
    pieces(from, size - from, [&](const std::uint8_t* data, std::size_t n) {
      window.insert(window.end(), data, data + n);
      if (const void* hit = ::memmem(window.data(), window.size(), text.data(), text.size())) {
        found = windowAt + static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) - window.data());
        return false;
      }
      // A match may begin in this piece and end in the next.
      const std::size_t keep = std::min(window.size(), text.size() - 1);
      windowAt += window.size() - keep;
      window.erase(window.begin(), window.end() - static_cast<std::ptrdiff_t>(keep));
      return true;
    });
    // A later match has even fewer bytes after it.
    if (found && *found + text.size() + tail > size) return std::nullopt;
    return found;
  }

  // Where a text that the start does not hold could begin; searching from there finds the first in the file.
  std::uint64_t PastStart(std::string_view text, std::uint64_t tail) const {
    const std::uint64_t overlap = text.size() + tail;
    return length > overlap ? length - overlap : 0;
  }

  std::optional<std::uint64_t> FindInStart(std::uint64_t from, std::string_view text, std::uint64_t tail) const {
    if (from > length) return std::nullopt;
    const void* hit = ::memmem(start + from, length - from, text.data(), text.size());
    if (hit == nullptr) return std::nullopt;
    const auto at = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) - start);
    if (at + text.size() + tail > length) return std::nullopt;
    return at;
  }
};

// The bytes decide as the file does, or none: each search the parser makes
// either ends inside the start, where the file holds the same bytes, or is
// followed through the file and shown to end the parse the same way.
enum class Step { Continue, Decided, Undecided };

// A header line as the parser reads it: its key's first place anywhere, the
// first LF after it, and a value no longer than the parser takes.
Step HeaderLine(ParserView& view, const char* key) {
  const std::string_view text = key;
  const std::optional<std::uint64_t> at = view.FindInStart(0, text, 0);
  if (!at) return view.FindInFile(view.PastStart(text, 0), text, 0) ? Step::Undecided : Step::Decided;
  const std::uint64_t valueAt = *at + text.size();
  const void* lf = std::memchr(view.start + *at, '\n', view.length - *at);
  if (lf != nullptr) {
    const auto lfAt = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(lf) - view.start);
    if (lfAt < valueAt + 1 || lfAt - 1 - valueAt > qxfw::kMaxValueLength) return Step::Decided;
    return Step::Continue;
  }
  const std::optional<std::uint64_t> lfAt = view.FindInFile(view.length, "\n", 0);
  if (!lfAt || *lfAt < valueAt + 1) return Step::Decided;  // no line end, on the start as in the file
  if (*lfAt - 1 - valueAt <= qxfw::kMaxValueLength) return Step::Undecided;
  // Too long in the file: a line end as far away makes it too long for the parser as well.
  view.bytes.insert(view.bytes.end(), qxfw::kMaxValueLength + 1, 'x');
  view.bytes.push_back('\n');
  return Step::Decided;
}

// A section value as the parser reads it from the start of the file: the key
// with a byte after it, and the value up to CR LF, no longer than it takes.
Step SectionValue(const ParserView& view, const char* key) {
  const std::string_view text = key;
  StatusBlock status;
  std::uint64_t first = 0;
  std::uint64_t length = 0;
  findValue(view.start, view.length, key, first, length, status);
  if (status.code == qxfw::kMissing) {
    // Absent from the file as well: the section list ends, with no section.
    return view.FindInFile(view.PastStart(text, 1), text, 1) ? Step::Undecided : Step::Decided;
  }
  if (status.code < 0) return Step::Undecided;
  if (length > qxfw::kMaxValueLength) return Step::Decided;
  if (first + length < view.length) return Step::Continue;  // its CR LF lies in the start
  // The file's CR LF may begin on the start's last byte; longer than that is too long either way.
  return length - 1 > qxfw::kMaxValueLength ? Step::Decided : Step::Undecided;
}

// The ByteCount number reads the same on the start as on the file when the
// scan stops before the start ends: one more digit would change it otherwise.
bool NumberEndsInside(const ParserView& view, std::uint64_t countAt) {
  const auto available = static_cast<std::uint32_t>(view.length - countAt);
  StatusBlock onStart;
  const std::uint32_t read = getByteCount(view.start + countAt, available, qxfw::kByteCountKey, onStart);
  Bytes longer(view.start + countAt, view.start + view.length);
  longer.push_back('1');
  StatusBlock onLonger;
  const std::uint32_t readLonger =
      getByteCount(longer.data(), static_cast<std::uint32_t>(longer.size()), qxfw::kByteCountKey, onLonger);
  return read == readLonger && onStart.code == onLonger.code;
}

// The first section's payload as the parser locates it: a refused number, or
// one that reaches past the end of the file, ends the parse with no section.
Step FirstPayload(const ParserView& view) {
  StatusBlock status;
  const std::uint32_t target = findString(view.start, view.length, 0, qxfw::kHardwareTargetKey, status);
  const std::uint32_t countAt = findString(view.start, view.length, target, qxfw::kByteCountKey, status);
  if (status.code < 0 || !NumberEndsInside(view, countAt)) return Step::Undecided;
  const std::uint32_t count = getByteCount(view.start + countAt, view.length - countAt, qxfw::kByteCountKey, status);
  if (status.code < 0) return Step::Decided;
  const std::uint32_t sectionEnd = findString(view.start, view.length, countAt, kSectionEnd, status);
  if (status.code < 0) return Step::Undecided;
  const std::uint64_t end = std::uint64_t{sectionEnd} + 4 + count;
  return end >= view.size ? Step::Decided : Step::Undecided;
}

std::optional<Bytes> ParserBytes(ParserView& view) {
  view.bytes.assign(view.start, view.start + view.length);
  for (const char* key : kHeaderKeys) {
    const Step step = HeaderLine(view, key);
    if (step == Step::Undecided) return std::nullopt;
    if (step == Step::Decided) return std::move(view.bytes);
  }
  for (const char* key : {qxfw::kHardwareTargetKey, qxfw::kByteCountKey}) {
    const Step step = SectionValue(view, key);
    if (step == Step::Undecided) return std::nullopt;
    if (step == Step::Decided) return std::move(view.bytes);
  }
  if (FirstPayload(view) == Step::Decided) return std::move(view.bytes);
  return std::nullopt;
}

}  // namespace

std::optional<FirmwareAcceptanceReport> EvaluateFirmwareStart(const std::uint8_t* start, std::uint32_t length,
                                                              std::uint32_t size, const FilePieces& pieces,
                                                              const std::string& modelName,
                                                              const std::string& installedVersion, bool force) {
  // A file the start holds whole is judged on its copy.
  if (start == nullptr || length >= size || length < qxfw::kFileCrcKeyLength) return std::nullopt;
  try {
    CheckFirstLine(start, length);
  } catch (const hostkit::HResultException&) {
    // With more than 8 bytes the begin step reads only the first 9, and a
    // refused first line leaves every later rule unreached.
    return EvaluateFirmwareImage(start, length, modelName, installedVersion, force);
  }
  ParserView view{start, length, size, pieces, {}};
  const std::optional<Bytes> parsed = ParserBytes(view);
  if (!parsed) return std::nullopt;
  const FileChecksum checksum = [&](const std::string& fileCrcText) -> std::optional<std::uint32_t> {
    const std::uint64_t skip = fileCrcText.size() + kFileCrcLineOverhead;
    if (skip > size) return std::nullopt;
    qxfwtool::StreamingChecksum summed;
    pieces(skip, size - skip, [&](const std::uint8_t* data, std::size_t n) {
      summed.Add(data, n);
      return true;
    });
    return summed.Value();
  };
  FirmwareAcceptanceReport report = EvaluateFirmwareParts(parsed->data(), static_cast<std::uint32_t>(parsed->size()),
                                                          size, checksum, modelName, installedVersion, force);
  if (report.outcome != FirmwareAcceptanceOutcome::Refused) return std::nullopt;
  return report;
}

std::optional<FirmwareAcceptanceReport> EvaluateFirmwareStart(const qxtools::FileToCopy& file,
                                                              const std::string& modelName,
                                                              const std::string& installedVersion, bool force) {
  const FilePieces pieces = [&](std::uint64_t offset, std::uint64_t length,
                                const std::function<bool(const std::uint8_t*, std::size_t)>& take) {
    file.Read(offset, length, take);
  };
  std::optional<FirmwareAcceptanceReport> report =
      EvaluateFirmwareStart(file.start(), static_cast<std::uint32_t>(file.startSize()),
                            static_cast<std::uint32_t>(file.size()), pieces, modelName, installedVersion, force);
  if (report) file.ConfirmUnchanged();
  return report;
}

}  // namespace nQxControllerSysApiExpert_16_2
