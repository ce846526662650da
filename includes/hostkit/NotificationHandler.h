// Receives item change notifications (events 1 added, 2 removed, 3 changed). Names are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hostkit {

class NotificationHandler {
 public:
  virtual ~NotificationHandler() = default;

  virtual void Notify(std::uint32_t event, const std::string& name) = 0;
  virtual void Notify(std::uint32_t event, const std::vector<std::string>& names) = 0;
  virtual bool IsConnected() = 0;

 protected:
  NotificationHandler() = default;
  NotificationHandler(const NotificationHandler&) = default;
  NotificationHandler& operator=(const NotificationHandler&) = default;
};

}  // namespace hostkit
