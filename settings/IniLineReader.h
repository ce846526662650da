// Splits a settings file into lines: read in fixed chunks, lines of any
// length in a buffer that doubles as needed.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace qxini {

class IniLineReader {
 public:
  enum class Result { kLine, kEnd, kReadError, kTooLarge };

  static constexpr std::size_t kChunkSize = 2084;
  static constexpr std::size_t kInitialLineCapacity = 256;

  // `pending` holds bytes already taken from the stream (after any byte order
  // mark); they come first. The stream may deliver at most `limit` more bytes:
  // a file that grows while it is read cannot make the reader take without end.
  IniLineReader(std::FILE* file, std::string pending, std::size_t limit);

  // The next line without its terminator. May throw std::bad_alloc.
  Result Next(std::string& line);

 private:
  enum class Fill { kData, kEnd, kError, kTooLarge };
  Fill Refill();

  std::FILE* file_;
  std::vector<char> chunk_;
  std::size_t position_ = 0;
  std::size_t length_ = 0;
  std::size_t remaining_;
  int previousEnd_ = -1;  // the byte that ended the previous line, -1 before the first
};

}  // namespace qxini
