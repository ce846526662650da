/*
 * Adds members to a JSON text in place, just before a closing bracket, without parsing the text or
 * building a tree. The Add functions turn their value into a Value and hand it to Insert, which
 * measures the member, makes sure enough zero bytes lie behind the text, shifts the tail and
 * writes into the gap. Because growing may move the buffer, callers must continue from the
 * returned position and not from an older one.
 */
#include "status/JsonWriter.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "status/StatusRecord.h"

namespace qxjson {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The escaped form of one byte; returns its length (at most 6).
std::size_t EscapeByte(unsigned char c, char* out) {
  const char* named = nullptr;
  switch (c) {
    case 0x08:
      named = "\\b";
      break;
    case 0x09:
      named = "\\t";
      break;
    case 0x0A:
      named = "\\n";
      break;
    case 0x0C:
      named = "\\f";
      break;
    case 0x0D:
      named = "\\r";
      break;
    case '"':
      named = "\\\"";
      break;
    case '\\':
      named = "\\\\";
      break;
    default:
      break;
  }
  if (named != nullptr) {
    out[0] = named[0];
    out[1] = named[1];
    return 2;
  }
  if (c < 0x20 || c == 0x7F) {
    // The seventh byte holds the NUL that snprintf appends; only the six before it are copied out.
    char hex[7];
    std::snprintf(hex, sizeof hex, "\\u%04x", c);
    std::memcpy(out, hex, 6);
    return 6;
  }
  out[0] = static_cast<char>(c);
  return 1;
}

// Measures with the same EscapeByte that WriteQuoted writes with, so the two cannot disagree. A
// text of a, quote, b takes 2 + 1 + 2 + 1 = 6 bytes.
std::size_t QuotedLength(const char* text) {
  char scratch[6];
  std::size_t n = 2;
  for (const char* p = text; *p != '\0'; ++p) n += EscapeByte(static_cast<unsigned char>(*p), scratch);
  return n;
}

char* WriteQuoted(char* out, const char* text) {
  *out++ = '"';
  for (const char* p = text; *p != '\0'; ++p) out += EscapeByte(static_cast<unsigned char>(*p), out);
  *out++ = '"';
  return out;
}

// A member's value, already in JSON form (quoted text is written by the caller).
struct Value {
  const char* text;  // raw string to quote, or literal JSON
  bool quoted;
};

std::size_t ValueLength(const Value& value) {
  return value.quoted ? QuotedLength(value.text) : std::strlen(value.text);
}

// Zero bytes between the text's NUL and the end marker.
std::size_t FreeRoom(const char* pos, std::size_t* tailLength) {
  *tailLength = std::strlen(pos);
  // The text's own NUL is not counted as room. A nonzero byte must follow the zeros, since nothing
  // else stops the loop below.
  const char* p = pos + *tailLength + 1;
  std::size_t room = 0;
  while (*p == '\0') ++room, ++p;
  return room;
}

// Looks back from the closing bracket past white space; meeting the matching opening bracket means
// the container is empty. The text must therefore hold that bracket before pos.
bool NeedsComma(const char* pos) {
  const char open = *pos == '}' ? '{' : '[';
  const char* p = pos - 1;
  while (IsSpace(*p)) --p;
  return *p != open;
}

// Inserts "key":value at pos (a closing bracket) when it fits, growing through
// grow otherwise. Returns the position after the member, or null.
char* Insert(char* pos, const char* key, const Value& value, GrowFn grow, void* arg) {
  if (pos == nullptr || key == nullptr || value.text == nullptr) return nullptr;
  if (*pos != '}' && *pos != ']') return nullptr;
  const bool comma = NeedsComma(pos);
  // Adding "line":42 after an existing member needs 1 + 6 + 1 + 2 = 10 bytes. Key and value must
  // lie outside the buffer, because growing can move it and the shift below overwrites part of it.
  const std::size_t needed = (comma ? 1 : 0) + QuotedLength(key) + 1 + ValueLength(value);
  std::size_t tailLength = 0;
  std::size_t room = FreeRoom(pos, &tailLength);
  while (room < needed) {
    if (grow == nullptr) return nullptr;
    pos = grow(pos, arg);
    if (pos == nullptr) return nullptr;
    const std::size_t grown = FreeRoom(pos, &tailLength);
    if (grown <= room) return nullptr;  // a callback that adds nothing would loop forever
    room = grown;
  }
  // The tail moves together with its NUL, hence the + 1. It uses up exactly the needed zero bytes,
  // so the end marker is not overwritten.
  std::memmove(pos + needed, pos, tailLength + 1);
  char* out = pos;
  if (comma) *out++ = ',';
  out = WriteQuoted(out, key);
  *out++ = ':';
  if (value.quoted) {
    out = WriteQuoted(out, value.text);
  } else {
    const std::size_t n = std::strlen(value.text);
    std::memcpy(out, value.text, n);
    out += n;
  }
  // This is where the shifted closing bracket now stands, ready for the next member.
  return out;
}

}  // namespace

char* AddStringMember(char* pos, const char* key, const char* value, GrowFn grow, void* arg) {
  return Insert(pos, key, Value{value, true}, grow, arg);
}

char* AddIntMember(char* pos, const char* key, std::int32_t value, GrowFn grow, void* arg) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%i", static_cast<int>(value));
  return Insert(pos, key, Value{digits, false}, grow, arg);
}

char* AddUIntMember(char* pos, const char* key, std::uint32_t value, GrowFn grow, void* arg) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(value));
  return Insert(pos, key, Value{digits, false}, grow, arg);
}

char* AddObjectMember(char* pos, const char* key, GrowFn grow, void* arg) {
  char* after = Insert(pos, key, Value{"{}", false}, grow, arg);
  // Insert stops just past "{}", so one step back is the new object's closing brace, where its own
  // members go.
  return after == nullptr ? nullptr : after - 1;
}

char* AddStringMember(char* pos, const char* key, const char* value) {
  // With no grow callback, a member that does not fit gives null and leaves the text unchanged.
  return AddStringMember(pos, key, value, nullptr, nullptr);
}
char* AddIntMember(char* pos, const char* key, std::int32_t value) {
  return AddIntMember(pos, key, value, nullptr, nullptr);
}
char* AddUIntMember(char* pos, const char* key, std::uint32_t value) {
  return AddUIntMember(pos, key, value, nullptr, nullptr);
}
char* AddObjectMember(char* pos, const char* key) { return AddObjectMember(pos, key, nullptr, nullptr); }

char* StepOut(char* pos) { return pos == nullptr ? nullptr : pos + 1; }

char* GrowRecord(char* pos, void* arg) {
  auto* record = static_cast<StatusRecord*>(arg);
  if (pos == nullptr || record == nullptr || record->text == nullptr) return nullptr;
  // Kept as an offset because PayloadEnd may replace the buffer, which would leave pos pointing
  // into the old one.
  const std::ptrdiff_t offset = pos - record->text;
  // Computed in 64 bits so that doubling cannot wrap before the limit is tested; a capacity of 64
  // asks for 124.
  const std::uint64_t wanted = 2ull * record->capacity - 4;
  if (record->capacity < 4 || wanted > kMaxPayloadLength) return nullptr;
  if (PayloadEnd(*record, static_cast<std::uint32_t>(wanted)) == nullptr) return nullptr;
  return record->text + offset;
}

}  // namespace qxjson
