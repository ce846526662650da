// Where an error is raised. QX_HERE fills it from the raising line; the file is
// the project-relative source path without its extension.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qx/util/SourceFile.h"

struct SourceInfo {
  const char* file;
  std::uint32_t line;
  const char* component;  // may be null
};

namespace qxsrc {

constexpr const char* kComponent = "qxcntsae";

}  // namespace qxsrc

// A raise site at this line, or at a fixed line where the payload's line is part of the contract.
#define QX_HERE (::SourceInfo{QX_FILE, static_cast<std::uint32_t>(__LINE__), ::qxsrc::kComponent})
#define QX_HERE_AT(line) (::SourceInfo{QX_FILE, static_cast<std::uint32_t>(line), ::qxsrc::kComponent})
