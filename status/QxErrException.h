// Exceptions carrying a platform or driver status code and its JSON payload.
#pragma once

#include <cstdint>
#include <exception>
#include <utility>

#include "status/SourceInfo.h"
#include "status/StatusRecord.h"

namespace qxerr {

class ExceptionBase {
 public:
  // Takes src's code and payload (the buffer moves when it can).
  explicit ExceptionBase(StatusRecord& src);
  ExceptionBase(const ExceptionBase& other);
  ExceptionBase(ExceptionBase&& other) noexcept : record_(std::move(other.record_)) {}
  ExceptionBase& operator=(const ExceptionBase&) = delete;
  virtual ~ExceptionBase();
  // The payload, or "" when there is none.
  virtual const char* what() const noexcept;

  std::int32_t Code() const noexcept { return record_.code; }
  // The JSON payload, or null when none was written.
  const char* Payload() const noexcept { return record_.text; }

 private:
  StatusRecord record_;
};

class Exception : public virtual ExceptionBase, public virtual std::exception {
 public:
  explicit Exception(StatusRecord& src) : ExceptionBase(src) {}
  Exception(const Exception& other) : ExceptionBase(other), std::exception(other) {}
  Exception(Exception&& other) noexcept : ExceptionBase(std::move(other)), std::exception(other) {}
  ~Exception() override;
  const char* what() const noexcept override;
};

// SetError(code, where, errorConstant) on a fresh record, then throws it.
// A null errorConstant leaves "error_constant" out.
[[noreturn]] void ThrowStatus(std::int32_t code, const SourceInfo& where, const char* errorConstant);

}  // namespace qxerr

#define QX_THROW_STATUS(code, constantText) ::qxerr::ThrowStatus((code), QX_HERE, (constantText))
#define QX_THROW_STATUS_AT(code, constantText, line) ::qxerr::ThrowStatus((code), QX_HERE_AT(line), (constantText))
