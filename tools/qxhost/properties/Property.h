// One property as read from a bag: its tag, type and value, ready for text and JSON.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace qxhost {

struct Property {
  std::uint32_t tag = 0;
  std::uint32_t type = 0;  // the bag's type code (1 bool .. 7 timestamp)
  std::string text;        // the value as the table shows it
  nlohmann::json value;    // the value as JSON: non-finite doubles as "NaN", "Infinity", "-Infinity"
};

// A list tag is a base plus an element index 0..4094 in the low 12 bits.
constexpr std::uint32_t TagBase(std::uint32_t tag) { return tag & ~std::uint32_t{0xFFF}; }
constexpr std::uint32_t TagIndex(std::uint32_t tag) { return tag & std::uint32_t{0xFFF}; }

// "bool", "int32", "uint32", "double", "guid", "string", "timestamp", or "type N".
std::string TypeName(std::uint32_t type);

}  // namespace qxhost
