// A status code plus a growable JSON payload buffer.
//
// Buffer layout: JSON text, NUL, zero bytes, and 'J' in the last byte. The zero
// bytes between the NUL and the 'J' are the room left for insertions. A record
// without a buffer stands for "{}".
#pragma once

#include <cstdint>

#include "status/StatusSource.h"

struct StatusRecord;

bool DefaultReallocate(StatusRecord* record, std::uint32_t size);

struct StatusRecord {
  std::int32_t code = 0;
  std::uint32_t capacity = 0;
  bool (*reallocate)(StatusRecord*, std::uint32_t) = DefaultReallocate;
  char* text = nullptr;

  StatusRecord() = default;
  explicit StatusRecord(std::int32_t initialCode) : code(initialCode) {}
  // Takes over the buffer; the source is left without one.
  StatusRecord(StatusRecord&& other) noexcept;
  StatusRecord(const StatusRecord&) = delete;
  StatusRecord& operator=(const StatusRecord&) = delete;
  StatusRecord& operator=(StatusRecord&&) = delete;
  ~StatusRecord();
};

constexpr char kPayloadEndMarker = 'J';
// Longest text a buffer can hold: its NUL and the end marker need two more bytes.
constexpr std::uint32_t kMaxPayloadLength = 0x7FFFFFFDu;

// Precedence: the first error wins, an error replaces a warning, 0 never clears.
// True when the code was taken; a taken code resets an existing text to "{}".
bool SetCode(StatusRecord& record, std::int32_t code);

// Replaces the text; null means "{}".
bool SetPayload(StatusRecord& record, const char* json);

// Takes src's code under the precedence rule, and with it src's payload: the
// buffer itself when both use the same reallocate, a copy otherwise
// (*payloadCopied = false when the copy fails).
bool MergeFrom(StatusRecord& dst, StatusRecord& src, bool* payloadCopied);

// Takes the code, then writes a fresh payload
// {"error_constant":…,"file":…,"line":…,"component":…}; "error_constant" only
// with a constant, "component" only when not null. False when the code was not
// taken; *payloadComplete = false when a member could not be written.
bool SetError(StatusRecord& record, std::int32_t code, const StatusSource& source, bool* payloadComplete);
// The same without "error_constant".
bool SetError(StatusRecord& record, std::int32_t code, const SourceInfo& where, bool* payloadComplete);

// Makes room for at least minimumCapacity + 2 bytes and returns the top-level
// closing bracket (the insertion point), or null when the text is no object or
// array or the buffer cannot grow.
char* PayloadEnd(StatusRecord& record, std::uint32_t minimumCapacity);
