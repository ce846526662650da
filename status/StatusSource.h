// Where a named status is raised: the raise site plus the status constant's text.
#pragma once

#include <cstdint>

#include "status/SourceInfo.h"

struct StatusSource {
  const char* file;
  std::uint32_t line;
  const char* component;      // may be null
  const char* errorConstant;  // may be null: no "error_constant" member
};

inline StatusSource MakeStatusSource(const SourceInfo& where, const char* errorConstant) {
  return StatusSource{where.file, where.line, where.component, errorConstant};
}
