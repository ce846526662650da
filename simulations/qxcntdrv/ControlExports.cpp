// The qxsim_ control functions with C linkage, for in-process tests.
#include <cstdint>
#include <cstring>
#include <string>

#include "simulations/qxcntdrv/Simulator.h"
#include "simulations/qxcntdrv/qxsim_control.h"

// C linkage keeps the names unmangled for lookup by name; default visibility exports them even in
// a build that hides symbols.
#define QXSIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The answer of qxsim_getU32 for an absent attribute, one of another kind, or a null out pointer.
constexpr std::int32_t kNotSupported = -26934;
constexpr std::int32_t kGeneralFailure = -26937;

// The driver exports use the same Instance, so what a test sets here acts on the object that they
// call.
qxsim::Simulator& Sim() { return qxsim::Simulator::Instance(); }

// The setters fill in the member that matches kind. The two must agree, because readers such as
// qxsim_getU32 choose by kind and cannot tell which member was written.
qxsim::AttributeValue Value(qxsim::ValueKind kind) {
  qxsim::AttributeValue value;
  value.kind = kind;
  return value;
}

// Copies text cut to fit, NUL-terminated; returns the full length + 1.
std::uint64_t CopyOut(const std::string& text, char* buffer, std::uint64_t capacity) {
  if (buffer != nullptr && capacity > 0) {
    // Capacity is at least 1 here, so the subtraction cannot wrap. With "abcdef" and a capacity of
    // 4, n is 3, the buffer gets "abc" and a NUL, and the result is 7; a result above the capacity
    // tells the caller that the text was cut.
    const std::uint64_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return text.size() + 1;
}

}  // namespace

QXSIM_EXPORT std::int32_t qxsim_reset(void) { return Sim().Reset(); }

QXSIM_EXPORT std::uint64_t qxsim_configError(char* buffer, std::uint64_t capacity) {
  // Takes the NUL off the count again, so 0 means an empty error text, unlike qxsim_getText, where
  // an empty text gives 1.
  return CopyOut(Sim().ConfigError(), buffer, capacity) - 1;
}

QXSIM_EXPORT std::int32_t qxsim_setText(std::uint32_t attribute, const char* value) {
  // Assigning a null pointer to a string is undefined, so it is refused first.
  if (value == nullptr) return kGeneralFailure;
  auto text = Value(qxsim::ValueKind::Text);
  text.text = value;
  return Sim().SetAttribute(attribute, text);
}

QXSIM_EXPORT std::int32_t qxsim_setU32(std::uint32_t attribute, std::uint32_t value) {
  auto number = Value(qxsim::ValueKind::U32);
  number.u32 = value;
  return Sim().SetAttribute(attribute, number);
}

QXSIM_EXPORT std::int32_t qxsim_setI32(std::uint32_t attribute, std::int32_t value) {
  auto number = Value(qxsim::ValueKind::I32);
  number.i32 = value;
  return Sim().SetAttribute(attribute, number);
}

QXSIM_EXPORT std::int32_t qxsim_setDouble(std::uint32_t attribute, double value) {
  auto number = Value(qxsim::ValueKind::Double);
  number.dbl = value;
  return Sim().SetAttribute(attribute, number);
}

QXSIM_EXPORT std::int32_t qxsim_removeAttribute(std::uint32_t attribute) { return Sim().RemoveAttribute(attribute); }

QXSIM_EXPORT std::uint64_t qxsim_getText(std::uint32_t attribute, char* buffer, std::uint64_t capacity) {
  const auto value = Sim().Attribute(attribute);
  // 0 is free to mean "no such text", since CopyOut returns at least 1.
  if (!value || value->kind != qxsim::ValueKind::Text) return 0;
  return CopyOut(value->text, buffer, capacity);
}

QXSIM_EXPORT std::int32_t qxsim_getU32(std::uint32_t attribute, std::uint32_t* out) {
  const auto value = Sim().Attribute(attribute);
  // The kind must match exactly: a value held as I32 is refused even if it would fit. On refusal
  // *out is not written.
  if (!value || value->kind != qxsim::ValueKind::U32 || out == nullptr) return kNotSupported;
  *out = value->u32;
  return 0;
}

QXSIM_EXPORT std::int32_t qxsim_setFunctionFault(const char* function, std::int32_t status, std::uint32_t nth) {
  if (function == nullptr) return kGeneralFailure;
  // By the rule in FaultTable, nth 0 fires on every call and nth 2 on the second call after this
  // one.
  return Sim().SetFunctionFault(function, qxsim::FaultRule{status, nth});
}

QXSIM_EXPORT std::int32_t qxsim_setAttributeFault(std::uint32_t attribute, std::int32_t status, std::uint32_t nth) {
  Sim().SetAttributeFault(attribute, qxsim::FaultRule{status, nth});
  return 0;
}

QXSIM_EXPORT void qxsim_clearFaults(void) { Sim().ClearFaults(); }

QXSIM_EXPORT void qxsim_setSelfTestResult(std::int32_t status) { Sim().SetSelfTestResult(status); }

QXSIM_EXPORT void qxsim_setFirmwareUpdate(std::uint32_t duration_ms, std::int32_t status) {
  Sim().SetFirmwareUpdate(duration_ms, status);
}

// Null is passed on as an empty text.
QXSIM_EXPORT void qxsim_setPayloadMagic(const char* magic) { Sim().SetPayloadMagic(magic != nullptr ? magic : ""); }

// Any nonzero number switches this on; the C interface carries the flag as an integer.
QXSIM_EXPORT void qxsim_setTextWithoutNul(std::int32_t enabled) { Sim().SetTextWithoutNul(enabled != 0); }

QXSIM_EXPORT void qxsim_holdFirmwareUpdates(std::int32_t hold) { Sim().HoldFirmwareUpdates(hold != 0); }

QXSIM_EXPORT void qxsim_waitForHeldUpdates(std::uint32_t count) { Sim().WaitForHeldUpdates(count); }

QXSIM_EXPORT void qxsim_holdReads(std::uint32_t attribute) { Sim().HoldReads(attribute); }

QXSIM_EXPORT void qxsim_waitForHeldReads(std::uint32_t count) { Sim().WaitForHeldReads(count); }

QXSIM_EXPORT void qxsim_reportTextSize(std::uint32_t attribute, std::uint64_t size) {
  Sim().ReportTextSize(attribute, size);
}

QXSIM_EXPORT std::uint64_t qxsim_callCount(const char* function) {
  // A null name gives 0, the same answer FaultTable has for a function that was not called.
  return function != nullptr ? Sim().CallCount(function) : 0;
}

QXSIM_EXPORT std::uint64_t qxsim_callLogSize(void) { return Sim().CallLogSize(); }

QXSIM_EXPORT std::int32_t qxsim_callLogEntry(std::uint64_t index, qxsim_call* entry) {
  // The entry is passed on by reference, so null has to be caught before it is dereferenced. The
  // caller sees -1 both for this and for an index that the Simulator declines.
  if (entry == nullptr) return -1;
  return Sim().CallLogEntry(index, *entry) ? 0 : -1;
}

QXSIM_EXPORT std::uint32_t qxsim_openControllerCount(void) { return Sim().OpenControllerCount(); }

QXSIM_EXPORT std::uint64_t qxsim_lastPayload(void* buffer, std::uint64_t capacity) {
  return Sim().LastPayload(buffer, capacity);
}

QXSIM_EXPORT std::uint64_t qxsim_writtenPayload(void* buffer, std::uint64_t capacity) {
  return Sim().WrittenPayload(buffer, capacity);
}
