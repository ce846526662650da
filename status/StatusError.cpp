// SetError: a taken code gets a fresh payload naming its raise site.
#include "status/JsonWriter.h"
#include "status/StatusRecord.h"

// Returns whether the code was taken; if not, the payload is left alone. A payload failure does
// not change that result: a null position passes through the remaining Add calls and shows up only
// in payloadComplete, while members already written stay.
bool SetError(StatusRecord& record, std::int32_t code, const StatusSource& source, bool* payloadComplete) {
  if (payloadComplete != nullptr) *payloadComplete = true;
  if (!SetCode(record, code)) return false;
  // Starting again from "{}" keeps members of an earlier payload out of this one.
  char* pos = SetPayload(record, "{}") ? PayloadEnd(record, 0) : nullptr;
  if (source.errorConstant != nullptr)
    pos = AddStringMember(pos, "error_constant", source.errorConstant, GrowRecord, &record);
  pos = AddStringMember(pos, "file", source.file, GrowRecord, &record);
  pos = AddIntMember(pos, "line", static_cast<std::int32_t>(source.line), GrowRecord, &record);
  if (source.component != nullptr) pos = AddStringMember(pos, "component", source.component, GrowRecord, &record);
  if (pos == nullptr && payloadComplete != nullptr) *payloadComplete = false;
  return true;
}

bool SetError(StatusRecord& record, std::int32_t code, const SourceInfo& where, bool* payloadComplete) {
  return SetError(record, code, MakeStatusSource(where, nullptr), payloadComplete);
}
