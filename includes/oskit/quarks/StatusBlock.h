// Fixed-size status record the platform routines report into; the caller
// raises a failed block with ThrowIfError.
#pragma once

#include <cstddef>
#include <cstdint>

struct StatusBlock {
  std::uint64_t size = kFullSize;
  std::int64_t code = 0;
  char component[10] = {};
  char file[101] = {};
  std::uint64_t line = 0;
  std::uint64_t reserved = 0;
  char unused[72] = {};  // up to the full layout; never read

  static constexpr std::uint64_t kFullSize = 216;
};

static_assert(sizeof(StatusBlock) == 216, "full status block layout");
static_assert(offsetof(StatusBlock, size) == 0, "size offset");
static_assert(offsetof(StatusBlock, code) == 8, "code offset");
static_assert(offsetof(StatusBlock, component) == 16, "component offset");
static_assert(offsetof(StatusBlock, file) == 26, "file offset");
static_assert(offsetof(StatusBlock, line) == 128, "line offset");
static_assert(offsetof(StatusBlock, reserved) == 136, "reserved offset");

// The creator's initialisation: full size, no status, empty texts.
void InitStatusBlock(StatusBlock& block);

// Takes the code under the precedence rule (first error wins, an error replaces
// a warning, 0 never clears); a full-size block also records where. A file
// longer than 100 characters is kept as its first 49, "..", its last 49.
bool SetStatus(StatusBlock* block, std::int64_t code, const char* component, const char* file, std::uint64_t line);

// Raises qxerr::Exception when the block holds an error, unless another
// exception is already propagating on this thread.
void ThrowIfError(StatusBlock& block);
