// A deferred notification: delivers `names` to `handler` when called.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "includes/hostkit/NotificationHandler.h"

namespace hostkit {

struct NotifyWorkItem {
  NotifyWorkItem(NotificationHandler* target, std::uint32_t code, std::vector<std::string> affected)
      : handler(target), event(code), names(std::move(affected)) {}

  void operator()() const { handler->Notify(event, names); }

  NotificationHandler* handler;  // not owned
  std::uint32_t event;
  std::vector<std::string> names;
};

}  // namespace hostkit
