#include "tools/qxhost/output/TextFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace qxhost {

std::string HexOf(HRESULT hr) { return HexTag(static_cast<std::uint32_t>(hr)); }

std::string HexTag(std::uint32_t tag) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(tag));
  return text;
}

std::string GuidText(const GUID& g) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

std::string DoubleText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string TimestampText(const tqSysAttrTimestampUTC& stamp) {
  if (stamp.seconds == 0 && stamp.fraction == 0) return "none";
  // Seconds from 1904-01-01 to 1970-01-01.
  constexpr std::int64_t kEpochOffset = 2082844800;
  const std::time_t unixSeconds = static_cast<std::time_t>(stamp.seconds - kEpochOffset);
  std::tm parts{};
  if (gmtime_r(&unixSeconds, &parts) == nullptr) return "seconds " + std::to_string(stamp.seconds);
  char date[40];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &parts);
  std::string text = date;
  if (stamp.fraction != 0) {
    // The fraction is in units of 2^-64 s; microseconds are plenty for a reader.
    const auto micros = static_cast<unsigned long>(static_cast<double>(stamp.fraction) / 18446744073709551616.0 * 1e6);
    char fraction[16];
    std::snprintf(fraction, sizeof fraction, ".%06lu", micros > 999999 ? 999999ul : micros);
    text += fraction;
  }
  return text + "Z";
}

}  // namespace qxhost
