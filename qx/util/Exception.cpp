/*
 * Supplies the message and numeric code of each exception class. Both are virtual, so a handler
 * that catches the base class by reference still gets the values of the type that was raised.
 */
#include "qx/util/Exception.h"

namespace qx::util::exception {

// The fallback for a derived class that does not override these two.
const char* Exception::what() const noexcept { return "unspecified exception"; }
std::uint32_t Exception::ErrorCode() const noexcept { return 0xFFFFFFFFu; }

const char* OutOfRange::what() const noexcept { return "Out of range"; }
std::uint32_t OutOfRange::ErrorCode() const noexcept { return 0x8ABC7007u; }

// The pointer refers to the object's own string, so it is valid only while the exception lives.
const char* OutOfRange2::what() const noexcept { return message_.c_str(); }
// Same code as OutOfRange, but the classes are siblings: a handler for OutOfRange does not catch
// this one.
std::uint32_t OutOfRange2::ErrorCode() const noexcept { return 0x8ABC7007u; }

const char* InvalidArgument::what() const noexcept { return "Invalid argument(s)"; }
std::uint32_t InvalidArgument::ErrorCode() const noexcept { return 0x8ABC700Fu; }

const char* InvalidOperation::what() const noexcept { return "Invalid operation"; }
std::uint32_t InvalidOperation::ErrorCode() const noexcept { return 0x8ABC700Eu; }

const char* BufferOverflow::what() const noexcept { return "Buffer overflowed"; }
std::uint32_t BufferOverflow::ErrorCode() const noexcept { return 0x8ABC7017u; }

const char* InvalidLocale::what() const noexcept { return "Invalid locale"; }
std::uint32_t InvalidLocale::ErrorCode() const noexcept { return 0x8ABC7024u; }

const char* InvalidSequence::what() const noexcept { return "Invalid UTF8 encoding sequence"; }
std::uint32_t InvalidSequence::ErrorCode() const noexcept { return 0x8ABC7030u; }

const char* UnableToConvert::what() const noexcept { return "Unable to convert."; }
std::uint32_t UnableToConvert::ErrorCode() const noexcept { return 0x8ABC7034u; }

}  // namespace qx::util::exception
