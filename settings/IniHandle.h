// A loaded settings file in INI form and the C-shaped calls that fill and
// read it. Reading only: nothing here ever writes a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

struct IniEntry {
  std::string key;
  std::string value;
  char quote = 0;  // the quote character stripped from the value, 0 when none
};

struct IniSection {
  std::string name;
  std::vector<IniEntry> entries;
};

constexpr std::uint32_t kIniAcceptEmptyValue = 1U << 0;
constexpr std::uint32_t kIniStripDoubleQuotes = 1U << 1;
constexpr std::uint32_t kIniStripSingleQuotes = 1U << 2;
// ':' (or ":=") also separates key and value; keys before any section go to "(null)".
constexpr std::uint32_t kIniLenient = 1U << 3;

constexpr std::size_t kIniNoSection = static_cast<std::size_t>(-1);

struct IniHandle {
  std::vector<IniSection> sections;         // file order
  std::size_t lastSection = kIniNoSection;  // most recently looked up
  bool mergeDuplicates = true;
  bool caseSensitive = false;
  std::uint32_t flags = kIniStripDoubleQuotes;
  std::string path;
  std::time_t modificationTime = 0;
  std::uint32_t firstMalformedLine = 0;  // 1-based; 0 when every line was well formed
};

// Load results.
constexpr std::int32_t kIniOk = 0;
constexpr std::int32_t kIniWideByteOrderMark = -3;
constexpr std::int32_t kIniOutOfMemory = -12;
constexpr std::int32_t kIniFileMissing = -22;
constexpr std::int32_t kIniCannotOpen = -5001;
constexpr std::int32_t kIniReadError = -5002;

// A settings file of a few lines; anything larger is no settings file and is
// treated as missing.
constexpr std::size_t kIniMaxFileSize = std::size_t{1} << 20;

// Lookup results.
constexpr std::int32_t kIniFound = 1;
constexpr std::int32_t kIniAbsent = 0;
constexpr std::int32_t kIniNotU32 = -5022;

// Null when memory runs out.
IniHandle* IniCreate();
void IniDestroy(IniHandle* handle);
std::int32_t IniLoadFile(IniHandle* handle, const char* path);
std::int32_t IniGetU32(IniHandle* handle, const char* section, const char* key, std::uint32_t* value);

struct IniHandleDeleter {
  void operator()(IniHandle* handle) const { IniDestroy(handle); }
};
using IniHandlePtr = std::unique_ptr<IniHandle, IniHandleDeleter>;
