// Applies the lines of a settings file, one at a time, to a list of sections.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "settings/IniHandle.h"

namespace qxini {

class IniLineParser {
 public:
  // Lines go into `sections`; `handle` supplies the flags and matching rules.
  IniLineParser(const IniHandle& handle, std::vector<IniSection>& sections);

  void Apply(std::string_view line);
  std::uint32_t FirstMalformedLine() const { return firstMalformed_; }

 private:
  void ApplySection(std::string_view line);
  void ApplyKey(std::string_view line);
  void Malformed();
  std::size_t SectionNamed(std::string_view name);
  bool SameName(std::string_view a, std::string_view b) const;

  const IniHandle& handle_;
  std::vector<IniSection>& sections_;
  std::size_t current_ = kIniNoSection;
  std::uint32_t lineNumber_ = 0;
  std::uint32_t firstMalformed_ = 0;
};

}  // namespace qxini
