#include "tools/qxhost/properties/PropertyTable.h"

#include <cstdio>

#include "includes/hostkit/propbag/PublishedProperties.h"
#include "tools/qxhost/output/TextFormat.h"

namespace qxhost {

std::vector<PropertyGroup> GroupProperties(const std::vector<Property>& properties) {
  std::vector<PropertyGroup> groups;
  for (const Property& p : properties) {
    const std::uint32_t base = TagBase(p.tag);
    if (groups.empty() || groups.back().base != base) {
      PropertyGroup group;
      group.base = base;
      if (const hostkit::PublishedProperty* known = hostkit::FindPublishedProperty(base)) {
        group.name = known->name;
        group.list = known->shape == hostkit::TagShape::List;
        if (known->unit != nullptr) group.unit = known->unit;
      }
      groups.push_back(std::move(group));
    }
    PropertyGroup& group = groups.back();
    group.elements.push_back(p);
    // An element past index 0 makes any tag a list, known or not.
    if (TagIndex(p.tag) != 0) group.list = true;
  }
  return groups;
}

namespace {

std::string Row(const std::string& tag, const std::string& name, const std::string& type, const std::string& value) {
  char line[96];
  std::snprintf(line, sizeof line, "%-10s  %-26s  %-9s  ", tag.c_str(), name.c_str(), type.c_str());
  std::string row = line;
  row += value;
  // No trailing blanks on rows without a value.
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row + "\n";
}

// A value with its unit; a value not provided has none.
std::string ShownValue(const Property& p, const std::string& unit) {
  if (unit.empty() || p.value.is_null()) return p.text;
  return p.text + " " + unit;
}

}  // namespace

std::string PropertyTableText(const std::vector<PropertyGroup>& groups) {
  std::string text = Row("TAG", "NAME", "TYPE", "VALUE");
  for (const PropertyGroup& group : groups) {
    if (!group.list) {
      const Property& p = group.elements.front();
      text += Row(HexTag(p.tag), group.name, TypeName(p.type), ShownValue(p, group.unit));
      continue;
    }
    text += Row(HexTag(group.base), group.name, "list",
                std::to_string(group.elements.size()) + (group.elements.size() == 1 ? " element" : " elements"));
    for (const Property& p : group.elements) {
      text += Row("  [" + std::to_string(TagIndex(p.tag)) + "]", "", TypeName(p.type), ShownValue(p, group.unit));
    }
  }
  return text;
}

nlohmann::json PropertyTableJson(const std::vector<PropertyGroup>& groups) {
  nlohmann::json out = nlohmann::json::array();
  auto element = [](const Property& p) {
    return nlohmann::json{{"tag", HexTag(p.tag)}, {"type", TypeName(p.type)}, {"value", p.value}};
  };
  for (const PropertyGroup& group : groups) {
    nlohmann::json entry = {{"tag", HexTag(group.base)},
                            {"name", group.name.empty() ? nlohmann::json(nullptr) : nlohmann::json(group.name)},
                            {"list", group.list}};
    if (!group.unit.empty()) entry["unit"] = group.unit;
    if (group.list) {
      nlohmann::json elements = nlohmann::json::array();
      for (const Property& p : group.elements) {
        nlohmann::json e = element(p);
        e["index"] = TagIndex(p.tag);
        elements.push_back(std::move(e));
      }
      entry["elements"] = std::move(elements);
    } else {
      const Property& p = group.elements.front();
      entry["type"] = TypeName(p.type);
      entry["value"] = p.value;
    }
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace qxhost
