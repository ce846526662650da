/*
 * Reads an unsigned 32-bit setting from a loaded handle. The section is found first, then the
 * entry within it, and the trimmed value is parsed strictly. The output is written only on
 * kIniFound, so a caller can preset a default.
 */
#include <string_view>

#include "settings/IniHandle.h"
#include "settings/IniText.h"

namespace {

const IniSection* FindSection(IniHandle& handle, std::string_view name) {
  // Tries the last section found before scanning. The initial kIniNoSection is the largest size_t,
  // so it fails the bound check, and the name is compared again before the index is used.
  if (handle.lastSection < handle.sections.size() &&
      qxini::SameName(handle.sections[handle.lastSection].name, name, handle.caseSensitive)) {
    return &handle.sections[handle.lastSection];
  }
  for (std::size_t i = 0; i < handle.sections.size(); ++i) {
    if (qxini::SameName(handle.sections[i].name, name, handle.caseSensitive)) {
      handle.lastSection = i;
      return &handle.sections[i];
    }
  }
  return nullptr;
}

// The first matching entry in file order wins.
const IniEntry* FindEntry(const IniHandle& handle, const IniSection& section, std::string_view key) {
  for (const IniEntry& entry : section.entries) {
    if (qxini::SameName(entry.key, key, handle.caseSensitive)) return &entry;
  }
  return nullptr;
}

// White space, an optional '+', decimal digits, white space; nothing else.
bool ParseU32(std::string_view text, std::uint32_t& value) {
  text = qxini::Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Rejects a lone "+" as well as blank text.
  if (text.empty()) return false;
  std::uint64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
    // Checking after each digit keeps the 64-bit number from overflowing: 4294967295 passes,
    // 4294967296 fails on its tenth digit.
    if (number > 0xFFFFFFFFU) return false;
  }
  value = static_cast<std::uint32_t>(number);
  return true;
}

}  // namespace

std::int32_t IniGetU32(IniHandle* handle, const char* section, const char* key, std::uint32_t* value) {
  if (handle == nullptr || section == nullptr || key == nullptr || value == nullptr) return kIniAbsent;
  const IniSection* found = FindSection(*handle, section);
  if (found == nullptr) return kIniAbsent;
  const IniEntry* entry = FindEntry(*handle, *found, key);
  // A blank value counts as absent, not as a malformed number.
  if (entry == nullptr || qxini::Trim(entry->value).empty()) return kIniAbsent;
  std::uint32_t number = 0;
  if (!ParseU32(entry->value, number)) return kIniNotU32;
  *value = number;
  return kIniFound;
}
