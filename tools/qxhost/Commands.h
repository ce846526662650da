// The host tool's commands: each asks the expert and returns what it reported.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostapi/ItqSysExpert.h"

namespace qxhost {

struct ExpertIdentity {
  std::string id;  // registry form with braces
  std::string name;
  std::string version;
  std::string programmaticName;
};

ExpertIdentity QueryIdentity(ItqSysExpert* expert);
std::vector<std::string> QueryItemNames(ItqSysExpert* expert);

nlohmann::json ToJson(const ExpertIdentity& identity);
std::string ToText(const ExpertIdentity& identity);

}  // namespace qxhost
