// Properties grouped for reading: plain tags alone, list elements under their base.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/qxhost/properties/Property.h"

namespace qxhost {

struct PropertyGroup {
  std::uint32_t base = 0;
  std::string name;  // empty when the tag's meaning is not known
  std::string unit;  // empty when the value has none
  bool list = false;
  std::vector<Property> elements;  // one for a plain tag; in index order for a list
};

// Groups properties given in tag order.
std::vector<PropertyGroup> GroupProperties(const std::vector<Property>& properties);

// The readable table: tag in hex, name, type, value; list elements indented as [i].
std::string PropertyTableText(const std::vector<PropertyGroup>& groups);
// The "properties" array of the JSON schema.
nlohmann::json PropertyTableJson(const std::vector<PropertyGroup>& groups);

}  // namespace qxhost
