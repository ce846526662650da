/*
 * Post, Attach and Stop share one lock, so a post in progress finishes before the queue it is
 * using can be replaced or deleted.
 */
#include "includes/hostkit/AutoTaskQueue.h"

#include <utility>

namespace hostkit {

AutoTaskQueue::AutoTaskQueue() = default;

AutoTaskQueue::~AutoTaskQueue() = default;

void AutoTaskQueue::Post(TaskPtr& task) {
  Kodex::CqxCSLock hold(lock_);
  if (!target_ || !task.task) return;
  // Whatever the target leaves in `copy` is deleted here.
  TaskPtr copy(task.task->Clone());
  target_->Post(copy);
}

void AutoTaskQueue::Attach(std::unique_ptr<TaskQueue> target) {
  // Declared before the lock, so the replaced target is destroyed after the lock is released.
  std::unique_ptr<TaskQueue> old;
  Kodex::CqxCSLock hold(lock_);
  old = std::exchange(target_, std::move(target));
}

void AutoTaskQueue::Stop() {
  Kodex::CqxCSLock hold(lock_);
  target_.reset();
}

}  // namespace hostkit
