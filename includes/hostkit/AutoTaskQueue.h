// Forwards clones of posted tasks to an attached target queue; without a target,
// posted tasks are dropped.
#pragma once

#include <memory>

#include "includes/hostkit/TaskQueue.h"
#include "qx/util/CqxCS.h"

namespace hostkit {

class AutoTaskQueue final : public TaskQueue {
 public:
  AutoTaskQueue();
  ~AutoTaskQueue() override;

  AutoTaskQueue(const AutoTaskQueue&) = delete;
  AutoTaskQueue& operator=(const AutoTaskQueue&) = delete;

  // Never consumes the caller's task: the target, if any, gets a clone.
  void Post(TaskPtr& task) override;

  // Takes ownership of `target`, deleting any earlier one. The target must not call
  // back into this queue from its Post.
  void Attach(std::unique_ptr<TaskQueue> target);
  // Deletes the target; later posts are dropped.
  void Stop();

 private:
  Kodex::CqxCS lock_;
  std::unique_ptr<TaskQueue> target_;  // guarded by lock_
};

}  // namespace hostkit
