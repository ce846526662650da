// Where tasks are posted.
#pragma once

#include "includes/hostkit/TaskPtr.h"

namespace hostkit {

class TaskQueue {
 public:
  virtual ~TaskQueue() = default;

  // A queue that takes the task over moves it out of `task`.
  virtual void Post(TaskPtr& task) = 0;

 protected:
  TaskQueue() = default;
  TaskQueue(const TaskQueue&) = default;
  TaskQueue& operator=(const TaskQueue&) = default;
};

}  // namespace hostkit
