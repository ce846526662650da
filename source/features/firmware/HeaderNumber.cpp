#include "source/features/firmware/HeaderNumber.h"

#include <array>
#include <cstdlib>

namespace nQxControllerSysApiExpert_16_2 {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// strtol and strtoul want NUL-terminated text. Header texts can be long and
// hold anything, so the number they would read is copied into a short buffer
// first: white space skipped, the sign kept, leading zeros dropped, and at most
// 21 significant digits (already past the range of a 64-bit long, so a longer
// run overflows the same way).
class NumberText {
 public:
  explicit NumberText(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && IsCSpace(text[at])) ++at;
    std::size_t n = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) buffer_[n++] = text[at++];
    bool zeros = false;
    while (at < text.size() && text[at] == '0') {
      zeros = true;
      ++at;
    }
    const std::size_t digitsStart = n;
    while (at < text.size() && IsDigit(text[at]) && n - digitsStart < kMaxDigits) buffer_[n++] = text[at++];
    if (n == digitsStart && zeros) buffer_[n++] = '0';
    buffer_[n] = '\0';
  }

  const char* c_str() const { return buffer_.data(); }

 private:
  static constexpr std::size_t kMaxDigits = 21;
  static bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
  std::array<char, kMaxDigits + 2> buffer_{};  // sign, digits, NUL
};

}  // namespace

std::uint32_t ReadLow32AsStrtol(const std::string& text) {
  const long value = std::strtol(NumberText(text).c_str(), nullptr, 10);
  return static_cast<std::uint32_t>(static_cast<unsigned long>(value));
}

unsigned long ReadAsStrtoul(const std::string& text) { return std::strtoul(NumberText(text).c_str(), nullptr, 10); }

std::optional<std::uint64_t> PayloadByteCount(const tFirmwareImage& section, std::uint64_t imageSize) {
  const std::uint64_t count = ReadAsStrtoul(section.byteCount);
  if (count == 0 || section.offset > imageSize || count > imageSize - section.offset) return std::nullopt;
  return count;
}

}  // namespace nQxControllerSysApiExpert_16_2
