/*
 * Builds sections of key/value entries from settings text, one line per Apply call. Apply strips
 * leading spaces and picks ApplySection or ApplyKey by the first character; lines they cannot use
 * go to Malformed. Between calls, current_ remembers which section receives keys, so lines must
 * arrive in file order. It is an index, not a pointer, because growing the vector can move the
 * sections.
 */
#include "settings/IniLineParser.h"

#include <string>

#include "settings/IniText.h"

namespace qxini {

namespace {

constexpr std::string_view kNullSection = "(null)";

}  // namespace

IniLineParser::IniLineParser(const IniHandle& handle, std::vector<IniSection>& sections)
    : handle_(handle), sections_(sections) {}

bool IniLineParser::SameName(std::string_view a, std::string_view b) const {
  return qxini::SameName(a, b, handle_.caseSensitive);
}

void IniLineParser::Malformed() {
  // Line numbers start at 1, so 0 means that no line has been refused yet.
  if (firstMalformed_ == 0) firstMalformed_ = lineNumber_;
}

void IniLineParser::Apply(std::string_view line) {
  ++lineNumber_;
  while (!line.empty() && IsSpace(line.front())) line.remove_prefix(1);
  if (line.empty()) return Malformed();
  if (line.front() == ';') return;
  if (line.front() == '[') return ApplySection(line);
  ApplyKey(line);
}

std::size_t IniLineParser::SectionNamed(std::string_view name) {
  // Without merging, a repeated header opens a second section of the same name.
  if (handle_.mergeDuplicates) {
    for (std::size_t i = 0; i < sections_.size(); ++i) {
      if (SameName(sections_[i].name, name)) return i;
    }
  }
  sections_.push_back(IniSection{std::string(name), {}});
  return sections_.size() - 1;
}

void IniLineParser::ApplySection(std::string_view line) {
  line.remove_prefix(1);
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return Malformed();
  const std::string_view name = Trim(line.substr(0, close));
  if (name.empty()) return Malformed();
  current_ = SectionNamed(name);
}

void IniLineParser::ApplyKey(std::string_view line) {
  const bool lenient = (handle_.flags & kIniLenient) != 0;
  const std::size_t separator = line.find_first_of(lenient ? "=:" : "=");
  if (separator == std::string_view::npos) return Malformed();
  const std::string_view key = TrimEnd(line.substr(0, separator));
  if (key.empty()) return Malformed();
  std::size_t valueStart = separator + 1;
  // Takes ":=" as one separator: in "a:=1" the colon is at 1, the value would start at 2 with '=',
  // and the step to 3 leaves "1".
  if (lenient && line[separator] == ':' && valueStart < line.size() && line[valueStart] == '=') ++valueStart;
  std::string_view value = Trim(line.substr(valueStart));
  if (value.empty() && (handle_.flags & kIniAcceptEmptyValue) == 0) return Malformed();

  char quote = 0;
  if (value.size() >= 2) {
    if ((handle_.flags & kIniStripDoubleQuotes) != 0 && value.front() == '"' && value.back() == '"') {
      quote = '"';
    } else if ((handle_.flags & kIniStripSingleQuotes) != 0 && value.front() == '\'' && value.back() == '\'') {
      quote = '\'';
    }
    // Quotes come off after the empty check, so a quoted empty value is accepted without
    // kIniAcceptEmptyValue.
    if (quote != 0) value = value.substr(1, value.size() - 2);
  }

  if (current_ == kIniNoSection) {
    // A key ahead of any header is dropped here without counting as malformed.
    if (!lenient) return;
    current_ = SectionNamed(kNullSection);
  }
  std::vector<IniEntry>& entries = sections_[current_].entries;
  if (handle_.mergeDuplicates) {
    for (IniEntry& entry : entries) {
      if (SameName(entry.key, key)) {
        entry.value.assign(value);
        entry.quote = quote;
        return;
      }
    }
  }
  entries.push_back(IniEntry{std::string(key), std::string(value), quote});
}

}  // namespace qxini
