/*
 * Both Notify forms meet in the list form, which wraps the inner handler, event and names in one
 * task for the queue. The connection check runs on the calling thread, before a task is allocated.
 */
#include "includes/hostkit/AsyncNotificationHandler.h"

#include <memory>

#include "includes/hostkit/FunctorTask.h"
#include "includes/hostkit/NotifyWorkItem.h"
#include "includes/hostkit/TaskPtr.h"

namespace hostkit {

AsyncNotificationHandler::AsyncNotificationHandler(NotificationHandler* inner, TaskQueue* queue)
    : inner_(inner), queue_(queue) {}

void AsyncNotificationHandler::Notify(std::uint32_t event, const std::string& name) {
  Notify(event, std::vector<std::string>{name});
}

void AsyncNotificationHandler::Notify(std::uint32_t event, const std::vector<std::string>& names) {
  if (names.empty()) return;
  if (!inner_->IsConnected()) return;
  TaskPtr task(std::make_unique<FunctorTask<NotifyWorkItem>>(NotifyWorkItem(inner_, event, names)));
  // Post takes the TaskPtr by reference; a task the queue leaves in it is deleted on return.
  queue_->Post(task);
}

bool AsyncNotificationHandler::IsConnected() { return inner_->IsConnected(); }

}  // namespace hostkit
