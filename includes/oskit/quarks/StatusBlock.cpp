/*
 * Decides which code a status block keeps and records where it arose. SetStatus tests precedence
 * before it writes, so a refused code leaves the earlier code and its location together. The copy
 * helpers then cut the texts to their fields and keep them terminated.
 */
#include "includes/oskit/quarks/StatusBlock.h"

#include <cstring>

namespace {

constexpr std::size_t kKeptPathHead = 49;
constexpr std::size_t kKeptPathTail = 49;

// Copies at most sizeof(field) - 1 characters; the rest of the field is zero.
template <std::size_t N>
void CopyField(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  if (text != nullptr) std::memcpy(field, text, strnlen(text, N - 1));
}

// A path too long for the field keeps both ends: head, "..", tail.
void CopyPath(char (&field)[101], const char* path) {
  const std::size_t length = path == nullptr ? 0 : std::strlen(path);
  if (length <= sizeof field - 1) {
    CopyField(field, path);
    return;
  }
  // A path of 120 characters keeps characters 0 to 48 and 71 to 119: 49 + 2 + 49 fills 100 bytes,
  // and the zeroed last byte ends the text.
  std::memset(field, 0, sizeof field);
  std::memcpy(field, path, kKeptPathHead);
  std::memcpy(field + kKeptPathHead, "..", 2);
  std::memcpy(field + kKeptPathHead + 2, path + length - kKeptPathTail, kKeptPathTail);
}

}  // namespace

void InitStatusBlock(StatusBlock& block) {
  block.size = StatusBlock::kFullSize;
  block.code = 0;
  block.component[0] = '\0';
  block.file[0] = '\0';
  block.line = 0;
  block.reserved = 0;
}

bool SetStatus(StatusBlock* block, std::int64_t code, const char* component, const char* file, std::uint64_t line) {
  if (block == nullptr) return false;
  // With 3 held, -7 replaces it but 4 is refused; with -5 held, both -7 and 3 are refused.
  const bool taken = (code != 0 && block->code == 0) || (code < 0 && block->code > 0);
  if (!taken) return false;
  block->code = code;
  // A block that declares a smaller size may end before the location fields, so it takes just the
  // code.
  if (block->size < StatusBlock::kFullSize) return true;
  CopyField(block->component, component);
  CopyPath(block->file, file);
  block->line = line;
  block->reserved = 0;
  return true;
}
