// The durable record of every update and self test: <history>/history.jsonl, one
// JSON object a line. Append-only with O_APPEND under an exclusive flock (tried
// briefly: any reader can hold one) and an fsync per line, so two writers never interleave and a crash loses at most the
// line being written; a reader skips a torn line, and the next writer ends it first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qxhost {

std::string HistoryPath();
struct HistoryAppend {
  bool stored = false;
  std::string problem;  // why it was not stored, or what was odd when it was
};
HistoryAppend AppendHistory(const nlohmann::json& entry);

struct HistoryRead {
  std::vector<nlohmann::json> entries;  // objects only, oldest first
  std::size_t skipped = 0;              // lines that are no JSON object (a torn last line, say)
  bool truncated = false;               // only the newest part of a very large file was read
  std::string problem;                  // the file exists but cannot be read
};
HistoryRead ReadHistory();

// A field of an entry: "" or 0 when it is missing or of another type, as in a line
// an older or a foreign writer left.
std::string HistoryText(const nlohmann::json& entry, const char* key);
std::int64_t HistoryNumber(const nlohmann::json& entry, const char* key);

}  // namespace qxhost
