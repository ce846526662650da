// Base of every value a property bag stores: only the type code is common.
#pragma once

#include "hostapi/HostTypes.h"

class CtqPropertyValue {
 public:
  explicit CtqPropertyValue(ULONG type) noexcept : type_(type) {}
  virtual ~CtqPropertyValue() = default;
  CtqPropertyValue(const CtqPropertyValue&) = delete;
  CtqPropertyValue& operator=(const CtqPropertyValue&) = delete;

  ULONG Type() const noexcept { return type_; }

 private:
  const ULONG type_;
};
