// A unit of deferred work.
#pragma once

#include <memory>

namespace hostkit {

class Task {
 public:
  virtual ~Task() = default;

  // A new, independent copy.
  virtual std::unique_ptr<Task> Clone() const = 0;
  // May raise.
  virtual void Run() = 0;
  // Runs the task; deferred work has nobody to report to, so every failure is dropped.
  virtual void SafeRun() noexcept {
    try {
      Run();
    } catch (...) {
    }
  }

 protected:
  Task() = default;
  Task(const Task&) = default;
  Task& operator=(const Task&) = default;
};

}  // namespace hostkit
