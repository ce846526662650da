// Reads unsigned values from one settings file. Never raises: a file that
// cannot be loaded reads as empty, so callers keep their defaults.
#pragma once

#include <cstdint>
#include <string>

#include "settings/IniHandle.h"

namespace qx::util {

class IniSettingsReader {
 public:
  // Each lookup names its own section; the constructor's is not kept.
  IniSettingsReader(const std::string& path, const std::string& section) noexcept;

  // True only for a present, valid unsigned 32-bit value; an empty section or
  // key stands for "Qxonic" / "Default".
  bool GetU32(const std::string& section, const std::string& key, std::uint32_t& value) noexcept;

  bool Loaded() const noexcept { return loaded_; }

 private:
  std::string defaultSection_ = "Qxonic";
  std::string defaultKey_ = "Default";
  std::string path_;
  IniHandlePtr handle_;
  bool loaded_ = false;
};

}  // namespace qx::util
