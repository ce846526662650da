/*
 * Checks a text against the JSON grammar by recursive descent and, when it is one whole container,
 * yields a pointer to its closing bracket. Nothing is decoded or stored: the Scanner methods just
 * move pos_ over what they recognise. A false result ends the whole scan, because pos_ may then
 * stand anywhere. Value picks a method by the first character, and Container calls Value again for
 * its entries.
 */
#include "status/JsonScanner.h"

namespace qxjson {
namespace {

// Nesting beyond this is refused rather than risking the stack on a hostile text.
constexpr int kMaxDepth = 256;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

class Scanner {
 public:
  Scanner(const char* begin, const char* end) : pos_(begin), end_(end) {}

  // One value; on success pos_ is just past it.
  bool Value(int depth) {
    if (pos_ == end_) return false;
    switch (*pos_) {
      case '"':
        return String();
      case '{':
        return Container(depth, '}', true);
      case '[':
        return Container(depth, ']', false);
      case 't':
        return Word("true");
      case 'f':
        return Word("false");
      case 'n':
        return Word("null");
      default:
        return Number();
    }
  }

  void SkipSpace() {
    while (pos_ != end_ && IsSpace(*pos_)) ++pos_;
  }
  const char* Position() const { return pos_; }

 private:
  bool Take(char c) {
    if (pos_ == end_ || *pos_ != c) return false;
    ++pos_;
    return true;
  }

  bool String() {
    ++pos_;  // opening quote
    while (pos_ != end_) {
      // Without the unsigned cast, bytes from 0x80 up, as in UTF-8 text, could be negative and
      // fail the control character test below.
      const auto c = static_cast<unsigned char>(*pos_++);
      if (c == '"') return true;
      if (c < 0x20) return false;
      // Escape consumes the character after the backslash, so an escaped quote does not end the
      // string.
      if (c == '\\' && !Escape()) return false;
    }
    return false;
  }

  bool Escape() {
    if (pos_ == end_) return false;
    switch (*pos_++) {
      case '"':
      case '/':
      case '\\':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        return true;
      case 'u':
        for (int i = 0; i < 4; ++i) {
          if (pos_ == end_ || !IsHex(*pos_)) return false;
          ++pos_;
        }
        return true;
      default:
        return false;
    }
  }

  bool Digits() {
    const char* start = pos_;
    while (pos_ != end_ && IsDigit(*pos_)) ++pos_;
    return pos_ != start;
  }

  bool Number() {
    Take('-');
    if (!Digits()) return false;
    if (Take('.') && !Digits()) return false;
    if (pos_ != end_ && (*pos_ == 'e' || *pos_ == 'E')) {
      ++pos_;
      if (!Take('+')) Take('-');
      if (!Digits()) return false;
    }
    return true;
  }

  bool Word(const char* word) {
    for (; *word != '\0'; ++word) {
      if (!Take(*word)) return false;
    }
    return true;
  }

  // Object entries are key, colon, value; array entries are values.
  bool Container(int depth, char close, bool isObject) {
    // The outermost container has depth 0, so 256 nested containers pass and the 257th is refused.
    if (depth >= kMaxDepth) return false;
    ++pos_;  // opening bracket
    SkipSpace();
    if (Take(close)) return true;
    for (;;) {
      SkipSpace();
      if (isObject) {
        if (pos_ == end_ || *pos_ != '"' || !String()) return false;
        SkipSpace();
        if (!Take(':')) return false;
        SkipSpace();
      }
      // An entry must follow a comma: in "[1,]" the bracket reaches Number, which finds no digit
      // and fails.
      if (!Value(depth + 1)) return false;
      SkipSpace();
      if (Take(close)) return true;
      if (!Take(',')) return false;
    }
  }

  const char* pos_;
  const char* end_;
};

}  // namespace

const char* FindContainerEnd(const char* begin, const char* end) {
  if (begin == nullptr || begin == end || (*begin != '{' && *begin != '[')) return nullptr;
  Scanner scanner(begin, end);
  if (!scanner.Value(0)) return nullptr;
  // Taken before trailing space is skipped, so it points at the bracket itself. For {"a":1}
  // followed by two spaces, last is at index 6 while the scanner goes on to 9, the end.
  const char* last = scanner.Position() - 1;
  scanner.SkipSpace();
  return scanner.Position() == end ? last : nullptr;
}

}  // namespace qxjson
