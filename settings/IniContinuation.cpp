/*
 * Folds numbered continuation entries into one entry in a single pass over the list. Classify
 * sorts each key by its suffix, and JoinContinuationKeys opens a run at number 1 and appends the
 * values that follow, with no separator between them.
 */
#include "settings/IniContinuation.h"

#include <string_view>

namespace qxini {

namespace {

constexpr std::string_view kLineMark = " Line";

enum class LineKey { kNone, kFirst, kLater };

// A key ending in " Line" and decimal digits; number 1 (leading zeros allowed)
// starts a run. `base` is the text before " Line".
LineKey Classify(std::string_view key, std::string_view& base) {
  // The last mark counts, so "A Line2 Line1" has the base "A Line2".
  const std::size_t mark = key.rfind(kLineMark);
  if (mark == std::string_view::npos) return LineKey::kNone;
  std::string_view digits = key.substr(mark + kLineMark.size());
  if (digits.empty()) return LineKey::kNone;
  for (char c : digits) {
    if (c < '0' || c > '9') return LineKey::kNone;
  }
  base = key.substr(0, mark);
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  // "001" shrinks to "1" and starts a run; "0" keeps its digit and counts as later.
  return digits == "1" ? LineKey::kFirst : LineKey::kLater;
}

}  // namespace

void JoinContinuationKeys(std::vector<IniEntry>& entries) {
  std::vector<IniEntry> joined;
  joined.reserve(entries.size());
  std::string_view base;
  for (std::size_t i = 0; i < entries.size();) {
    // A later key with no run open before it also lands here and keeps its full name.
    if (Classify(entries[i].key, base) != LineKey::kFirst) {
      joined.push_back(std::move(entries[i++]));
      continue;
    }
    // Only the value is moved out, so the key that base points into is still intact when it is
    // copied. The run keeps the first entry's quote.
    IniEntry run{std::string(base), std::move(entries[i].value), entries[i].quote};
    std::string_view ignored;
    for (++i; i < entries.size() && Classify(entries[i].key, ignored) == LineKey::kLater; ++i) {
      run.value += entries[i].value;
    }
    joined.push_back(std::move(run));
  }
  entries = std::move(joined);
}

}  // namespace qxini
