// One stored value of type T. For T = CqxBStr the value owns its host string.
#pragma once

#include <type_traits>
#include <utility>

#include "propertybag/CtqPropertyValue.h"
#include "qx/util/BStr.h"

template <class T>
class CtqTemplatePropertyValue : public CtqPropertyValue {
 public:
  // For strings the value takes ownership of `value`.
  CtqTemplatePropertyValue(ULONG type, T value) noexcept : CtqPropertyValue(type), value_(value) {}
  ~CtqTemplatePropertyValue() override {
    if constexpr (std::is_same_v<T, CqxBStr>) qx::util::FreeBStr(value_);
  }

  const T& Value() const noexcept { return value_; }

  // Overwrites in place without allocating; `other` then holds (and frees) the old value.
  void SwapValue(CtqTemplatePropertyValue& other) noexcept { std::swap(value_, other.value_); }

 private:
  T value_;
};

// The checked downcast: null means the stored value is of another type.
template <class T>
CtqTemplatePropertyValue<T>* PropertyValueAs(CtqPropertyValue* value) noexcept {
  return dynamic_cast<CtqTemplatePropertyValue<T>*>(value);
}
template <class T>
const CtqTemplatePropertyValue<T>* PropertyValueAs(const CtqPropertyValue* value) noexcept {
  return dynamic_cast<const CtqTemplatePropertyValue<T>*>(value);
}
