// What the firmware commands need to know about an item, read through the
// plug-in's property bag: the model and installed version the acceptance rules
// compare with, and the file pattern the item accepts.
#pragma once

#include <optional>
#include <string>

#include "tools/qxhost/session/PluginSession.h"

namespace qxhost {

struct ControllerFacts {
  std::string model;
  std::string installedVersion;
  std::optional<std::string> filePattern;  // absent when the item publishes none
};

// Raises HostFailure when the bag cannot be read or lacks the model or version
// (the update would fail with the same HRESULT).
ControllerFacts ReadControllerFacts(PluginSession& session, const std::string& item);

}  // namespace qxhost
