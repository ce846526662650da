/*
 * Reads an INI file strictly into a flat list of entries, each with its section and line number,
 * and writes values back in quoted form. ReadIniFile stops at the first problem and describes it
 * in a SimError. QuoteIniValue produces the escapes that Unquote understands.
 */
#include "simulations/qxcntdrv/IniFile.h"

#include <fstream>

namespace qxsim {

namespace {

constexpr std::size_t kMaxLineLength = 64 * 1024;
constexpr std::size_t kMaxLines = 100000;

// CR is stripped too, because the file is opened in binary mode and CR LF lines keep their CR.
std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool Unquote(const std::string& quoted, std::string& value, std::string& problem) {
  value.clear();
  // Starts at 1 because the caller has already seen the opening quote. A value that is just one
  // quote skips the loop and is reported as unclosed.
  for (std::size_t i = 1; i < quoted.size(); ++i) {
    const char c = quoted[i];
    if (c == '"') {
      if (i + 1 != quoted.size()) {
        problem = "text after the closing quote";
        return false;
      }
      return true;
    }
    if (c != '\\') {
      value += c;
      continue;
    }
    // A backslash as the last character has nothing to escape, so the quote was never closed.
    if (++i == quoted.size()) break;
    switch (quoted[i]) {
      case '\\':
        value += '\\';
        break;
      case '"':
        value += '"';
        break;
      case 'n':
        value += '\n';
        break;
      case 't':
        value += '\t';
        break;
      default:
        problem = std::string("unknown escape \\") + quoted[i];
        return false;
    }
  }
  problem = "missing closing quote";
  return false;
}

}  // namespace

std::string SimError::Describe() const {
  std::string text = file;
  if (line != 0) text += ":" + std::to_string(line);
  return text + ": " + problem;
}

bool ReadIniFile(const std::string& path, std::vector<IniEntry>& entries, SimError& error) {
  // Path and line are kept filled in, so each failure below only has to add the problem.
  error = SimError{path, 0, std::string()};
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error.problem = "cannot open the file";
    return false;
  }
  std::string section;
  std::string raw;
  unsigned lineNumber = 0;
  while (std::getline(in, raw)) {
    ++lineNumber;
    error.line = lineNumber;
    if (lineNumber > kMaxLines) {
      error.problem = "too many lines";
      return false;
    }
    if (raw.size() > kMaxLineLength) {
      error.problem = "line longer than " + std::to_string(kMaxLineLength) + " bytes";
      return false;
    }
    const std::string line = Trim(raw);
    // Comments take whole lines; a ';' or '#' later in a line belongs to the value.
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      if (line.back() != ']' || line.size() < 3) {
        error.problem = "malformed section header";
        return false;
      }
      section = Trim(line.substr(1, line.size() - 2));
      continue;
    }
    // The first '=' splits the line: "a=b=c" gives key "a" and value "b=c".
    const auto equals = line.find('=');
    if (equals == std::string::npos) {
      error.problem = "expected key = value";
      return false;
    }
    IniEntry entry{section, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)), lineNumber};
    if (entry.key.empty()) {
      error.problem = "missing key before '='";
      return false;
    }
    if (section.empty()) {
      error.problem = "key '" + entry.key + "' outside any section";
      return false;
    }
    // Without an opening quote the value is kept as it is, backslashes included.
    if (!entry.value.empty() && entry.value[0] == '"') {
      std::string unquoted;
      if (!Unquote(entry.value, unquoted, error.problem)) return false;
      entry.value = unquoted;
    }
    // Entries are appended to the caller's list, and those from earlier lines stay there if a
    // later line fails.
    entries.push_back(std::move(entry));
  }
  // The loop also ends at a normal end of file; only bad() marks a real read error.
  if (in.bad()) {
    error.line = 0;
    error.problem = "read error";
    return false;
  }
  error = SimError{};
  return true;
}

// Escapes the four characters that Unquote can restore. A CR goes in as it is and survives, since
// Trim stops at the quotes.
std::string QuoteIniValue(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    switch (c) {
      case '\\':
        quoted += "\\\\";
        break;
      case '"':
        quoted += "\\\"";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\t':
        quoted += "\\t";
        break;
      default:
        quoted += c;
    }
  }
  return quoted + "\"";
}

}  // namespace qxsim
