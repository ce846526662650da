// The raising file's name as payloads and exceptions record it: the project-relative
// path without its extension, cut at compile time.
#pragma once

#include <cstddef>

namespace qxsrc {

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
    if (path[i - 1] == '.') {
      end = i - 1;
      break;
    }
  }
  for (std::size_t i = 0; i < end; ++i) out.text[i] = path[i];
  return out;
}

}  // namespace qxsrc

// The file name as it appears in payloads, e.g. "source/cControllerDevice".
#define QX_FILE                                                       \
  ([]() -> const char* {                                              \
    static constexpr auto trimmed = ::qxsrc::TrimExtension(__FILE__); \
    return trimmed.text;                                              \
  }())
