// The payload scanner on any bytes: it either refuses the text or names its
// final bracket, and it never refuses what a full JSON parser accepts as one
// object or array.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>

#include "status/JsonScanner.h"

namespace {

constexpr std::size_t kMaxInput = 1U << 16;
constexpr int kScannerDepth = 256;

void Require(bool condition) {
  if (!condition) std::abort();
}

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Deepest bracket nesting outside strings.
int Depth(const char* b, const char* e) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  for (const char* p = b; p != e; ++p) {
    if (inString) {
      if (*p == '\\' && p + 1 != e)
        ++p;
      else if (*p == '"')
        inString = false;
    } else if (*p == '"') {
      inString = true;
    } else if (*p == '{' || *p == '[') {
      deepest = std::max(deepest, ++depth);
    } else if (*p == '}' || *p == ']') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const std::vector<char> text(data, data + size);  // exactly sized
  const char* b = text.data();
  const char* e = b + size;
  const char* found = qxjson::FindContainerEnd(size == 0 ? nullptr : b, size == 0 ? nullptr : e);
  if (found != nullptr) {
    Require(found > b && found < e);
    Require((*b == '{' && *found == '}') || (*b == '[' && *found == ']'));
    for (const char* p = found + 1; p != e; ++p) Require(IsJsonSpace(*p));
  }
  // The reference parser takes a NUL byte for the end of its input.
  if (size > 0 && (*b == '{' || *b == '[') && std::find(b, e, '\0') == e && Depth(b, e) <= kScannerDepth &&
      nlohmann::json::accept(b, e)) {
    Require(found != nullptr);
  }
  return 0;
}
