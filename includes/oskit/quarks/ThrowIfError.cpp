#include <cstring>
#include <exception>

#include "includes/oskit/quarks/StatusBlock.h"
#include "status/JsonWriter.h"
#include "status/QxErrException.h"

namespace {

// A block's text field as a terminated string, even when the block's own copy
// lacks the NUL.
template <std::size_t N>
struct FieldText {
  explicit FieldText(const char (&field)[N]) {
    const std::size_t n = strnlen(field, N);
    std::memcpy(text, field, n);
    text[n] = '\0';
  }
  char text[N + 1];
};

}  // namespace

void ThrowIfError(StatusBlock& block) {
  // Raising while another exception unwinds would end the process.
  if (block.code >= 0 || std::uncaught_exceptions() > 0) return;
  StatusRecord record(static_cast<std::int32_t>(block.code));
  if (block.size >= StatusBlock::kFullSize) {
    const FieldText<sizeof block.file> file(block.file);
    const FieldText<sizeof block.component> component(block.component);
    char* pos = nullptr;
    if (file.text[0] != '\0') {
      pos = PayloadEnd(record, 256);
      pos = AddStringMember(pos, "file", file.text, GrowRecord, &record);
      pos = AddUIntMember(pos, "line", static_cast<std::uint32_t>(block.line), GrowRecord, &record);
    }
    if (component.text[0] != '\0') {
      if (pos == nullptr && file.text[0] == '\0') pos = PayloadEnd(record, 256);
      AddStringMember(pos, "component", component.text, GrowRecord, &record);
    }
  }
  throw qxerr::Exception(record);
}
