// The base library's exception family. Each object remembers where it was raised;
// at the plug-in boundary every one of them becomes E_FAIL.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "qx/util/SourceFile.h"

namespace qx::util::exception {

class Exception : public std::exception {
 public:
  Exception(const char* file, std::uint32_t line) noexcept : file_(file), line_(line) {}
  ~Exception() override = default;

  const char* what() const noexcept override;
  virtual std::uint32_t ErrorCode() const noexcept;

  const char* File() const noexcept { return file_; }
  std::uint32_t Line() const noexcept { return line_; }

 private:
  const char* file_;  // a literal from the raise site
  std::uint32_t line_;
};

class OutOfRange : public Exception {
 public:
  using Exception::Exception;
  const char* what() const noexcept override;
  std::uint32_t ErrorCode() const noexcept override;
};

// Out of range with a message of its own.
class OutOfRange2 : public Exception {
 public:
  OutOfRange2(const char* file, std::uint32_t line, std::string message)
      : Exception(file, line), message_(std::move(message)) {}
  const char* what() const noexcept override;
  std::uint32_t ErrorCode() const noexcept override;

 private:
  std::string message_;
};

class InvalidArgument : public Exception {
 public:
  using Exception::Exception;
  const char* what() const noexcept override;
  std::uint32_t ErrorCode() const noexcept override;
};

class InvalidOperation : public Exception {
 public:
  using Exception::Exception;
  const char* what() const noexcept override;
  std::uint32_t ErrorCode() const noexcept override;
};

class BufferOverflow : public Exception {
 public:
  using Exception::Exception;
  const char* what() const noexcept override;
  std::uint32_t ErrorCode() const noexcept override;
};

class InvalidLocale : public Exception {
 public:
  using Exception::Exception;
  const char* what() const noexcept override;
  std::uint32_t ErrorCode() const noexcept override;
};

class InvalidSequence : public Exception {
 public:
  using Exception::Exception;
  const char* what() const noexcept override;
  std::uint32_t ErrorCode() const noexcept override;
};

class UnableToConvert : public Exception {
 public:
  using Exception::Exception;
  const char* what() const noexcept override;
  std::uint32_t ErrorCode() const noexcept override;
};

}  // namespace qx::util::exception

// Raise a family member naming this file and line.
#define QX_UTIL_THROW(Type) throw Type(QX_FILE, static_cast<std::uint32_t>(__LINE__))
// Same, where the recorded line is fixed.
#define QX_UTIL_THROW_AT(Type, line) throw Type(QX_FILE, static_cast<std::uint32_t>(line))
