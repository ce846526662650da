#include "includes/hostkit/HResultException.h"

#include <utility>

#include "status/JsonWriter.h"

namespace hostkit {

HResultException::HResultException(HRESULT hr, const SourceInfo& where) : record_(hr) {
  // A payload that cannot be allocated is left out; the HRESULT still stands.
  char* pos = PayloadEnd(record_, 0);
  pos = AddStringMember(pos, "file", where.file, GrowRecord, &record_);
  pos = AddUIntMember(pos, "line", where.line, GrowRecord, &record_);
  if (where.component != nullptr) AddStringMember(pos, "component", where.component, GrowRecord, &record_);
}

HResultException::HResultException(const HResultException& other)
    : std::exception(other), record_(other.record_.code), message_(other.message_) {
  if (other.record_.text != nullptr) SetPayload(record_, other.record_.text);
}

HResultException::HResultException(HResultException&& other) noexcept
    : std::exception(other), record_(std::move(other.record_)), message_(std::move(other.message_)) {}

HResultException::~HResultException() = default;

void HResultException::AddPayloadText(const char* key, const char* value) noexcept {
  AddStringMember(PayloadEnd(record_, 0), key, value, GrowRecord, &record_);
}

const char* HResultException::what() const noexcept { return message_.c_str(); }

const char* HResultException::Payload() const noexcept { return record_.text; }

}  // namespace hostkit

// std::exception is the primary base: one table pointer, then the record and the message.
static_assert(sizeof(hostkit::HResultException) == sizeof(void*) + sizeof(StatusRecord) + sizeof(std::string),
              "single table pointer layout");
