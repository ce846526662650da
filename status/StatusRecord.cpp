/*
 * Keeps a status code and its JSON text together, moving both through one buffer layout that
 * LayOut writes. A new code goes through SetCode, whose precedence test decides whether the old
 * text is dropped. SetPayload and PayloadEnd grow the buffer through the record's own reallocate
 * and then check the room again. The buffer belongs to whichever record holds the pointer, and
 * that record's reallocate also frees it.
 */
#include "status/StatusRecord.h"

#include <cstdlib>
#include <cstring>

#include "status/JsonScanner.h"

namespace {

constexpr std::uint32_t kMinimumCapacity = 512;
constexpr std::uint32_t kMaxCapacity = 0x7FFFFFFFu;

// Text, NUL, zero fill, end marker; the caller guarantees length + 2 <= capacity.
void LayOut(char* buffer, std::uint32_t capacity, const char* text, std::size_t length) {
  // memmove, because text may already lie inside buffer.
  std::memmove(buffer, text, length);
  std::memset(buffer + length, 0, capacity - length - 1);
  buffer[capacity - 1] = kPayloadEndMarker;
}

std::uint32_t RoundUpCapacity(std::uint32_t size) {
  // 64 bits wide so that doubling cannot wrap: 600 gives 1024, and 0x7FFFFFFF gives 0x80000000,
  // which still fits the return type.
  std::uint64_t capacity = kMinimumCapacity;
  while (capacity < size) capacity *= 2;
  return static_cast<std::uint32_t>(capacity);
}

// Length of the text in the buffer, or capacity when its layout is broken.
std::size_t TextLength(const StatusRecord& record) {
  if (record.text == nullptr || record.capacity < 2) return record.capacity;
  // The last byte is left out of the search, so a text without a NUL gives capacity - 1 and is
  // reported as broken. Callers test for length < capacity.
  const std::size_t length = strnlen(record.text, record.capacity - 1);
  return length + 2 <= record.capacity ? length : record.capacity;
}

bool HasUsableBuffer(const StatusRecord& record, std::uint64_t needed) {
  return record.text != nullptr && record.capacity >= needed;
}

}  // namespace

StatusRecord::StatusRecord(StatusRecord&& other) noexcept
    : code(other.code), capacity(other.capacity), reallocate(other.reallocate), text(other.text) {
  other.capacity = 0;
  other.text = nullptr;
}

StatusRecord::~StatusRecord() {
  // Size 0 asks the record's own reallocate to free the buffer, since only it knows how the buffer
  // was allocated.
  if (text != nullptr) reallocate(this, 0);
}

bool DefaultReallocate(StatusRecord* record, std::uint32_t size) {
  if (size == 0) {
    std::free(record->text);
    record->text = nullptr;
    record->capacity = 0;
    return true;
  }
  if (size <= record->capacity && record->text != nullptr) return true;
  if (size > kMaxCapacity) return false;
  const std::uint32_t capacity = RoundUpCapacity(size);
  char* buffer = static_cast<char*>(std::malloc(capacity));
  if (buffer == nullptr) return false;
  // The old buffer stays in place until the new one is filled, so a failed malloc leaves the
  // record as it was.
  const std::size_t oldLength = TextLength(*record);
  if (record->text != nullptr && oldLength < record->capacity) {
    LayOut(buffer, capacity, record->text, oldLength + 1);
  } else {
    LayOut(buffer, capacity, "{}", 3);
  }
  std::free(record->text);
  record->text = buffer;
  record->capacity = capacity;
  return true;
}

bool SetCode(StatusRecord& record, std::int32_t code) {
  // From 0, a warning 5 is taken, then an error -3 replaces it; a later -7 or 8 is refused.
  const bool taken = (code != 0 && record.code == 0) || (code < 0 && record.code > 0);
  if (!taken) return false;
  record.code = code;
  // Four bytes are the least that hold "{}", the NUL and the end marker.
  if (record.text != nullptr && record.capacity >= 4) LayOut(record.text, record.capacity, "{}", 3);
  return true;
}

bool SetPayload(StatusRecord& record, const char* json) {
  if (json == nullptr) json = "{}";
  const std::size_t length = std::strlen(json);
  if (length > kMaxPayloadLength) return false;
  const auto needed = static_cast<std::uint32_t>(length + 2);
  if (record.capacity < needed || record.text == nullptr) {
    if (!record.reallocate(&record, needed)) return false;
  }
  // A reallocate of someone else's that claims success without the room.
  if (!HasUsableBuffer(record, needed)) return false;
  LayOut(record.text, record.capacity, json, length + 1);
  return true;
}

bool MergeFrom(StatusRecord& dst, StatusRecord& src, bool* payloadCopied) {
  if (payloadCopied != nullptr) *payloadCopied = true;
  if (&dst == &src || !SetCode(dst, src.code)) return false;
  if (dst.reallocate == src.reallocate) {
    // Frees dst's old buffer before its pointer is overwritten.
    if (dst.text != nullptr) dst.reallocate(&dst, 0);
    dst.text = src.text;
    dst.capacity = src.capacity;
    src.text = nullptr;
    src.capacity = 0;
  } else if (!SetPayload(dst, src.text != nullptr && TextLength(src) < src.capacity ? src.text : nullptr)) {
    // The code stays taken even when the payload could not follow it.
    if (payloadCopied != nullptr) *payloadCopied = false;
  }
  return true;
}

char* PayloadEnd(StatusRecord& record, std::uint32_t minimumCapacity) {
  // Keeps the + 2 below from wrapping.
  if (minimumCapacity > kMaxPayloadLength) return nullptr;
  const std::uint32_t needed = minimumCapacity + 2;
  if (record.capacity < needed || record.text == nullptr) {
    if (!record.reallocate(&record, needed)) return nullptr;
  }
  if (!HasUsableBuffer(record, needed)) return nullptr;
  const std::size_t length = TextLength(record);
  if (length >= record.capacity) return nullptr;
  const char* end = qxjson::FindContainerEnd(record.text, record.text + length);
  return end == nullptr ? nullptr : record.text + (end - record.text);
}
