// Defers notifications to another handler by posting them to a task queue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "includes/hostkit/NotificationHandler.h"
#include "includes/hostkit/TaskQueue.h"

namespace hostkit {

class AsyncNotificationHandler final : public NotificationHandler {
 public:
  // Neither is owned.
  AsyncNotificationHandler(NotificationHandler* inner, TaskQueue* queue);

  AsyncNotificationHandler(const AsyncNotificationHandler&) = delete;
  AsyncNotificationHandler& operator=(const AsyncNotificationHandler&) = delete;

  void Notify(std::uint32_t event, const std::string& name) override;
  // Posts nothing for an empty list or while `inner` has no sink.
  void Notify(std::uint32_t event, const std::vector<std::string>& names) override;
  bool IsConnected() override;

 private:
  NotificationHandler* inner_;
  TaskQueue* queue_;
};

}  // namespace hostkit
