// A notification handler of the tests' own that records what it is told.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "includes/hostkit/NotificationHandler.h"

namespace frameworktest {

class RecordingHandler final : public hostkit::NotificationHandler {
 public:
  struct Call {
    std::uint32_t event;
    std::vector<std::string> names;
  };

  void Notify(std::uint32_t event, const std::string& name) override { calls.push_back({event, {name}}); }
  void Notify(std::uint32_t event, const std::vector<std::string>& names) override { calls.push_back({event, names}); }
  bool IsConnected() override { return connected; }

  bool connected = true;
  std::vector<Call> calls;
};

}  // namespace frameworktest
