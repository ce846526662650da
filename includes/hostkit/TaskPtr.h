// The owning task handle passed to TaskQueue::Post. A queue that accepts the task
// moves `task` out; whatever is still held is deleted with the TaskPtr.
#pragma once

#include <memory>
#include <utility>

#include "includes/hostkit/NullTask.h"
#include "includes/hostkit/Task.h"

namespace hostkit {

struct TaskPtr {
  TaskPtr() = default;
  explicit TaskPtr(std::unique_ptr<Task> owned) : task(std::move(owned)) {}

  // The held task, or the null task once it has been taken.
  Task& Get() { return task ? *task : nullTask; }

  std::unique_ptr<Task> task;
  NullTask nullTask;
};

}  // namespace hostkit
