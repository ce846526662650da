#include "status/QxErrException.h"

namespace qxerr {

ExceptionBase::ExceptionBase(StatusRecord& src) { MergeFrom(record_, src, nullptr); }

// Exceptions are copied when caught by value or rethrown by copy; the copy
// gets its own buffer, and a failed copy only loses the payload.
ExceptionBase::ExceptionBase(const ExceptionBase& other) : record_(other.record_.code) {
  if (other.record_.text != nullptr) SetPayload(record_, other.record_.text);
}

// The record's destructor releases the buffer; noexcept, so a throwing
// reallocate ends the process instead of escaping.
ExceptionBase::~ExceptionBase() = default;

const char* ExceptionBase::what() const noexcept { return record_.text != nullptr ? record_.text : ""; }

Exception::~Exception() = default;

const char* Exception::what() const noexcept { return ExceptionBase::what(); }

void ThrowStatus(std::int32_t code, const SourceInfo& where, const char* errorConstant) {
  StatusRecord record;
  SetError(record, code, MakeStatusSource(where, errorConstant), nullptr);
  throw Exception(record);
}

}  // namespace qxerr
