// The task that does nothing.
#pragma once

#include <memory>

#include "includes/hostkit/Task.h"

namespace hostkit {

class NullTask final : public Task {
 public:
  std::unique_ptr<Task> Clone() const override { return std::make_unique<NullTask>(); }
  void Run() override {}
};

}  // namespace hostkit
