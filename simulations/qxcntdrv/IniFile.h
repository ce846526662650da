// A small, bounded INI reader: [section] lines, key = value lines, comment
// lines starting with ';' or '#'. A value may be double-quoted to keep spaces
// and to use the escapes \\ \" \n \t.
#pragma once

#include <string>
#include <vector>

namespace qxsim {

struct IniEntry {
  std::string section;
  std::string key;
  std::string value;
  unsigned line = 0;
};

// Where a configuration went wrong; line 0 means the file as a whole.
struct SimError {
  std::string file;
  unsigned line = 0;
  std::string problem;

  std::string Describe() const;
};

// False with error filled when the file cannot be read or a line is malformed.
bool ReadIniFile(const std::string& path, std::vector<IniEntry>& entries, SimError& error);

// Writes text as a quoted INI value that ReadIniFile gives back unchanged.
std::string QuoteIniValue(const std::string& text);

}  // namespace qxsim
