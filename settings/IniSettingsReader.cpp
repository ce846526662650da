/*
 * Loads one file in the constructor and answers lookups from the handle. Exceptions during loading
 * end as loaded_ = false.
 */
#include "settings/IniSettingsReader.h"

namespace qx::util {

IniSettingsReader::IniSettingsReader(const std::string& path, const std::string& /*section*/) noexcept {
  try {
    path_ = path;
    handle_.reset(IniCreate());
    loaded_ = handle_ && IniLoadFile(handle_.get(), path_.c_str()) == kIniOk;
  } catch (...) {
    loaded_ = false;
  }
}

bool IniSettingsReader::GetU32(const std::string& section, const std::string& key, std::uint32_t& value) noexcept {
  if (!handle_) return false;
  const std::string& sectionName = section.empty() ? defaultSection_ : section;
  const std::string& keyName = key.empty() ? defaultKey_ : key;
  // The lookup writes to a local, so the caller's value stays untouched unless the key is found.
  std::uint32_t number = 0;
  if (IniGetU32(handle_.get(), sectionName.c_str(), keyName.c_str(), &number) != kIniFound) return false;
  value = number;
  return true;
}

}  // namespace qx::util
