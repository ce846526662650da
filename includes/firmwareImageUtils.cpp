#include "includes/firmwareImageUtils.h"

#include <array>
#include <cstring>
#include <new>

#include "includes/crc32/Crc32Kernels.h"

namespace {

constexpr const char* kComponent = "qxcntsae";
constexpr const char* kFile = "includes/firmwareImageUtils";

// Fixed report lines, one per failure of each routine.
constexpr std::uint64_t kLineValueNull = 147;
constexpr std::uint64_t kLineValueKeyMissing = 160;
constexpr std::uint64_t kLineValueNoLineEnd = 190;
constexpr std::uint64_t kLineValueNoMemory = 204;
constexpr std::uint64_t kValueNull = 266;
constexpr std::uint64_t kImageOffsetNull = 319;
constexpr std::uint64_t kImageOffsetPastEnd = 391;
constexpr std::uint64_t kImageEndNull = 414;
constexpr std::uint64_t kImageEndPastEnd = 485;
constexpr std::uint64_t kFindNull = 510;
constexpr std::uint64_t kFindMissing = 531;
constexpr std::uint64_t kByteCountNull = 554;
constexpr std::uint64_t kByteCountNoNumber = 570;

constexpr std::uint32_t kPolynomial = 0x1EDC6F41U;
constexpr char kSectionEnd[] = "\r\n\r\n";

void Report(StatusBlock& status, std::int64_t code, std::uint64_t line) {
  SetStatus(&status, code, kComponent, kFile, line);
}

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t value = i << 24;
    for (int bit = 0; bit < 8; ++bit) {
      value = (value & 0x80000000U) != 0 ? (value << 1) ^ kPolynomial : value << 1;
    }
    table[i] = value;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

// First p >= start where the n bytes of text lie at p and p + n + tail <= size.
// 64-bit arithmetic, so no position can wrap.
bool FindBounded(const std::uint8_t* data, std::uint32_t size, std::uint64_t start, const char* text, std::size_t n,
                 std::uint64_t tail, std::uint64_t& found) {
  for (std::uint64_t p = start; p + n + tail <= size; ++p) {
    if (n == 0 || (data[p] == static_cast<std::uint8_t>(text[0]) && std::memcmp(data + p, text, n) == 0)) {
      found = p;
      return true;
    }
  }
  return false;
}

// What %u skips before a number.
bool IsScanSpace(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Payload bounds of the first section; reports -52012 at pastEndLine when the
// payload would reach or pass the end of the image.
bool LocatePayload(const std::uint8_t* data, std::uint32_t size, std::uint64_t pastEndLine, StatusBlock& status,
                   std::uint64_t& begin, std::uint64_t& end) {
  const std::uint32_t target = findString(data, size, 0, qxfw::kHardwareTargetKey, status);
  const std::uint32_t countAt = findString(data, size, target, qxfw::kByteCountKey, status);
  if (status.code < 0) return false;
  const std::uint32_t count = getByteCount(data + countAt, size - countAt, qxfw::kByteCountKey, status);
  const std::uint32_t sectionEnd = findString(data, size, countAt, kSectionEnd, status);
  if (status.code < 0) return false;
  begin = std::uint64_t{sectionEnd} + 4;
  end = begin + count;
  // At least one byte must follow the payload.
  if (end >= size) {
    Report(status, qxfw::kMissing, pastEndLine);
    return false;
  }
  return true;
}

}  // namespace

std::uint32_t computeCrc32Reference(const std::uint8_t* data, std::uint32_t length) {
  if (data == nullptr || length == 0) return 0;
  std::uint32_t crc = 0xFFFFFFFFU;
  for (std::uint32_t i = 0; i < length; ++i) {
    crc = (crc << 8) ^ kCrcTable[((crc >> 24) ^ data[i]) & 0xFFU];
  }
  return ~crc;
}

std::uint32_t computeCrc32(const std::uint8_t* data, std::uint32_t length) { return computeCrc32Fast(data, length); }

std::uint32_t findString(const std::uint8_t* data, std::uint32_t size, std::uint32_t start, const char* text,
                         StatusBlock& status) {
  if (status.code < 0) return size;
  if (data == nullptr || text == nullptr) {
    Report(status, qxfw::kInvalidParameter, kFindNull);
    return size;
  }
  std::uint64_t found = 0;
  if (!FindBounded(data, size, start, text, std::strlen(text), 1, found)) {
    Report(status, qxfw::kMissing, kFindMissing);
    return size;
  }
  return static_cast<std::uint32_t>(found);
}

std::uint32_t getByteCount(const std::uint8_t* at, std::uint32_t available, const char* key, StatusBlock& status) {
  if (status.code < 0) return 0;
  if (at == nullptr || key == nullptr) {
    Report(status, qxfw::kInvalidParameter, kByteCountNull);
    return 0;
  }
  std::uint64_t pos = std::strlen(key);
  while (pos < available && IsScanSpace(at[pos])) ++pos;
  bool negative = false;
  if (pos < available && (at[pos] == '+' || at[pos] == '-')) {
    negative = at[pos] == '-';
    ++pos;
  }
  std::uint64_t value = 0;
  std::uint64_t digits = 0;
  for (; pos < available && at[pos] >= '0' && at[pos] <= '9'; ++pos, ++digits) {
    value = value * 10 + (at[pos] - '0');
    if (value > 0xFFFFFFFFU) break;  // refused below; no need to read further
  }
  if (digits == 0 || value > 0xFFFFFFFFU) {
    Report(status, qxfw::kNoByteCount, kByteCountNoNumber);
    return 0;
  }
  // %u takes a minus sign and negates modulo 2^32.
  const auto magnitude = static_cast<std::uint32_t>(value);
  return negative ? 0U - magnitude : magnitude;
}

void getImageOffset(const std::uint8_t* data, std::uint32_t size, std::uint32_t& offset, StatusBlock& status) {
  if (status.code < 0) return;
  if (data == nullptr) {
    Report(status, qxfw::kInvalidParameter, kImageOffsetNull);
    return;
  }
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  if (LocatePayload(data, size, kImageOffsetPastEnd, status, begin, end)) offset = static_cast<std::uint32_t>(begin);
}

std::uint32_t getImageEnd(const std::uint8_t* data, std::uint32_t size, StatusBlock& status) {
  if (status.code < 0) return size;
  if (data == nullptr) {
    Report(status, qxfw::kInvalidParameter, kImageEndNull);
    return size;
  }
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  if (!LocatePayload(data, size, kImageEndPastEnd, status, begin, end)) return size;
  return static_cast<std::uint32_t>(end);
}

void findValue(const std::uint8_t* data, std::uint32_t size, const char* key, std::uint64_t& first,
               std::uint64_t& length, StatusBlock& status) {
  if (status.code < 0) return;
  if (data == nullptr || key == nullptr) {
    Report(status, qxfw::kInvalidParameter, kValueNull);
    return;
  }
  const std::uint32_t at = findString(data, size, 0, key, status);
  if (status.code < 0) return;
  first = std::uint64_t{at} + std::strlen(key);
  std::uint64_t last = first;
  while (last < size && !(last + 1 < size && data[last] == '\r' && data[last + 1] == '\n')) ++last;
  length = last - first;
}

void findLineValue(const std::uint8_t* data, std::uint32_t size, const char* key, std::uint64_t& first,
                   std::uint64_t& length, StatusBlock& status) {
  if (status.code < 0) return;
  if (data == nullptr || key == nullptr) {
    Report(status, qxfw::kInvalidParameter, kLineValueNull);
    return;
  }
  const std::size_t keyLength = std::strlen(key);
  std::uint64_t at = 0;
  if (!FindBounded(data, size, 0, key, keyLength, 0, at)) {
    Report(status, qxfw::kMissing, kLineValueKeyMissing);
    return;
  }
  const void* lf = std::memchr(data + at, '\n', static_cast<std::size_t>(size - at));
  const std::uint64_t start = at + keyLength;
  const std::uint64_t lfAt = lf == nullptr ? 0 : static_cast<const std::uint8_t*>(lf) - data;
  // The byte before the LF is the line's CR; a bare LF right after the key
  // leaves no room for one, so that line is malformed too.
  if (lf == nullptr || lfAt < start + 1) {
    Report(status, qxfw::kMissing, kLineValueNoLineEnd);
    return;
  }
  first = start;
  length = lfAt - 1 - start;
}

void getValue(const std::uint8_t* data, std::uint32_t size, const char* key, std::string& value, StatusBlock& status) {
  std::uint64_t first = 0;
  std::uint64_t length = 0;
  findValue(data, size, key, first, length, status);
  if (status.code < 0) return;
  value.assign(reinterpret_cast<const char*>(data + first), static_cast<std::size_t>(length));
}

void getLineValue(const std::uint8_t* data, std::uint32_t size, const char* key, std::string& value,
                  StatusBlock& status) {
  std::uint64_t first = 0;
  std::uint64_t length = 0;
  findLineValue(data, size, key, first, length, status);
  if (status.code < 0) return;
  try {
    value.assign(reinterpret_cast<const char*>(data + first), static_cast<std::size_t>(length));
  } catch (const std::bad_alloc&) {
    Report(status, qxfw::kOutOfMemory, kLineValueNoMemory);
  }
}
