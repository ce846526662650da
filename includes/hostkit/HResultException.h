// The exception family that carries a host HRESULT and a JSON payload naming
// its raise site.
#pragma once

#include <exception>
#include <string>

#include "hostapi/HostTypes.h"
#include "status/SourceInfo.h"
#include "status/StatusRecord.h"

namespace hostkit {

class HResultException : public virtual std::exception {
 public:
  // Payload {"file":…,"line":…,"component":…}; "component" only when not null.
  HResultException(HRESULT hr, const SourceInfo& where);
  HResultException(const HResultException& other);
  HResultException(HResultException&& other) noexcept;
  HResultException& operator=(const HResultException&) = delete;
  ~HResultException() override;

  // The message, "" when none was set.
  const char* what() const noexcept override;
  // The JSON payload, or null when none was written.
  virtual const char* Payload() const noexcept;

  HRESULT Code() const noexcept { return record_.code; }
  void SetMessage(std::string message) { message_ = std::move(message); }
  // Adds "key":"value" to the payload; left out when it cannot be allocated.
  void AddPayloadText(const char* key, const char* value) noexcept;

 private:
  StatusRecord record_;
  std::string message_;
};

}  // namespace hostkit

#define QX_THROW(T) throw T(QX_HERE)
#define QX_THROW_AT(T, line) throw T(QX_HERE_AT(line))
