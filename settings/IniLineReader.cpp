/*
 * Hands out the bytes of a stream as lines, first those passed in as pending, then chunks from
 * Refill. Next may cross several chunks for one line. The read position and previousEnd_ outlive
 * each call, so a CR LF pair split between two chunks still ends one line.
 */
#include "settings/IniLineReader.h"

#include <algorithm>

namespace qxini {

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }

}  // namespace

IniLineReader::IniLineReader(std::FILE* file, std::string pending, std::size_t limit)
    : file_(file), chunk_(std::max(kChunkSize, pending.size())), remaining_(limit) {
  std::copy(pending.begin(), pending.end(), chunk_.begin());
  length_ = pending.size();
}

IniLineReader::Fill IniLineReader::Refill() {
  // The first chunk may have been sized for a longer pending text; from here on it has the fixed
  // size that fread relies on.
  if (chunk_.size() != kChunkSize) chunk_.assign(kChunkSize, '\0');
  position_ = 0;
  length_ = std::fread(chunk_.data(), 1, kChunkSize, file_);
  if (length_ > remaining_) return Fill::kTooLarge;
  remaining_ -= length_;
  if (length_ > 0) return Fill::kData;
  return std::ferror(file_) != 0 ? Fill::kError : Fill::kEnd;
}

IniLineReader::Result IniLineReader::Next(std::string& line) {
  line.clear();
  if (line.capacity() < kInitialLineCapacity) line.reserve(kInitialLineCapacity);
  bool atLineStart = true;
  for (;;) {
    if (position_ == length_) {
      const Fill fill = Refill();
      if (fill == Fill::kError) return Result::kReadError;
      if (fill == Fill::kTooLarge) return Result::kTooLarge;
      if (fill == Fill::kEnd) return atLineStart ? Result::kEnd : Result::kLine;
    }
    const char c = chunk_[position_++];
    if (IsLineEnd(c)) {
      // The second half of CR LF or LF CR: skip it rather than end an empty line.
      if (atLineStart && previousEnd_ >= 0 && c != static_cast<char>(previousEnd_)) {
        // Forgetting the pair lets the next one count: CR LF CR LF ends two lines, the second
        // empty.
        previousEnd_ = -1;
        continue;
      }
      previousEnd_ = static_cast<unsigned char>(c);
      return Result::kLine;
    }
    if (line.size() == line.capacity()) line.reserve(line.capacity() * 2);
    line.push_back(c);
    atLineStart = false;
  }
}

}  // namespace qxini
