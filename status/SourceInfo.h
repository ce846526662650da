// Where an error is raised. QX_HERE fills it from the raising line; the file is
// the project-relative source path without its extension.
#pragma once

#include <cstddef>
#include <cstdint>

struct SourceInfo {
  const char* file;
  std::uint32_t line;
  const char* component;  // may be null
};

namespace qxsrc {

constexpr const char* kComponent = "qxcntsae";

template <std::size_t N>
struct TrimmedPath {
  char text[N] = {};
};

// Cuts the extension after the last '/', at compile time.
template <std::size_t N>
constexpr TrimmedPath<N> TrimExtension(const char (&path)[N]) {
  TrimmedPath<N> out;
  std::size_t end = N - 1;
  for (std::size_t i = N - 1; i > 0; --i) {
    if (path[i - 1] == '/') break;
    if (path[i - 1] == '.') { end = i - 1; break; }
  }
  for (std::size_t i = 0; i < end; ++i) out.text[i] = path[i];
  return out;
}

}  // namespace qxsrc

// The file name as it appears in payloads, e.g. "source/cControllerDevice".
#define QX_FILE                                                              \
  ([]() -> const char* {                                                     \
    static constexpr auto trimmed = ::qxsrc::TrimExtension(__FILE__);        \
    return trimmed.text;                                                     \
  }())

// A raise site at this line, or at a fixed line where the payload's line is part of the contract.
#define QX_HERE (::SourceInfo{QX_FILE, static_cast<std::uint32_t>(__LINE__), ::qxsrc::kComponent})
#define QX_HERE_AT(line) (::SourceInfo{QX_FILE, static_cast<std::uint32_t>(line), ::qxsrc::kComponent})
