// Bounded readers for the firmware file: header lines, image sections and the
// file checksum. Every byte of an image is untrusted; each routine takes the
// image as (data, size) and never reads outside it.
//
// The routines report into a StatusBlock (first error wins) and do nothing
// when the block already holds an error.
#pragma once

#include <cstdint>
#include <string>

#include "includes/oskit/quarks/StatusBlock.h"

namespace qxfw {

constexpr std::int64_t kMissing = -52012;           // an expected key or terminator is absent
constexpr std::int64_t kInvalidParameter = -52005;  // null image or text
constexpr std::int64_t kOutOfMemory = -52000;
constexpr std::int64_t kNoByteCount = static_cast<std::int32_t>(0x8004037FU);

// The longest header or section value the parser takes. Real values are a few
// bytes; a longer one is a hostile file, refused before anything is copied, so
// the memory a parse needs does not grow with the file's line lengths.
constexpr std::uint64_t kMaxValueLength = 4096;

constexpr const char* kHardwareTargetKey = "HardwareTarget::";
constexpr const char* kByteCountKey = "ByteCount::";
inline constexpr char kFileCrcKey[] = "FileCRC::";
constexpr std::uint32_t kFileCrcKeyLength = sizeof kFileCrcKey - 1;
constexpr const char* kFileFormatKey = "FileFormat::";
constexpr const char* kSupportedModelListKey = "SupportedModelList::";
constexpr const char* kPackageVersionKey = "PackageVersion::";

}  // namespace qxfw

// MSB-first CRC-32, polynomial 0x1EDC6F41, register preset to all ones and
// inverted at the end; null or empty input gives 0.
std::uint32_t computeCrc32(const std::uint8_t* data, std::uint32_t length);
// The plain byte-table form; any faster computeCrc32 must match it bit for bit.
std::uint32_t computeCrc32Reference(const std::uint8_t* data, std::uint32_t length);

// First p >= start with text at p and p + length(text) < size (so at least one
// byte follows the match). Not found or failed: size.
std::uint32_t findString(const std::uint8_t* data, std::uint32_t size, std::uint32_t start, const char* text,
                         StatusBlock& status);

// The number after key, read as "%u\r\n\r\n" would read it (leading white
// space, optional sign, decimal digits), but only within the `available` bytes
// from `at`, where the key begins. A magnitude above 0xFFFFFFFF is no number.
std::uint32_t getByteCount(const std::uint8_t* at, std::uint32_t available, const char* key, StatusBlock& status);

// Start of the first section's payload.
void getImageOffset(const std::uint8_t* data, std::uint32_t size, std::uint32_t& offset, StatusBlock& status);

// Position just after the first section's payload; size on failure.
std::uint32_t getImageEnd(const std::uint8_t* data, std::uint32_t size, StatusBlock& status);

// Where getValue's text lies, [first, first + length), found the same way
// and without copying it.
void findValue(const std::uint8_t* data, std::uint32_t size, const char* key, std::uint64_t& first,
               std::uint64_t& length, StatusBlock& status);

// Where getLineValue's text lies, found the same way and without copying it.
void findLineValue(const std::uint8_t* data, std::uint32_t size, const char* key, std::uint64_t& first,
                   std::uint64_t& length, StatusBlock& status);

// The text after the first key up to the next CR LF, or to the end of the image.
void getValue(const std::uint8_t* data, std::uint32_t size, const char* key, std::string& value, StatusBlock& status);

// The text after the first key up to the CR before the line's LF.
void getLineValue(const std::uint8_t* data, std::uint32_t size, const char* key, std::string& value,
                  StatusBlock& status);
