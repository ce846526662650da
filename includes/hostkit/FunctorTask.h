// A task that calls a copyable functor; cloning copies the functor.
#pragma once

#include <memory>
#include <utility>

#include "includes/hostkit/Task.h"

namespace hostkit {

template <class F>
class FunctorTask final : public Task {
 public:
  explicit FunctorTask(F functor) : functor_(std::move(functor)) {}

  std::unique_ptr<Task> Clone() const override { return std::make_unique<FunctorTask>(functor_); }
  void Run() override { functor_(); }

  const F& Functor() const noexcept { return functor_; }

 private:
  F functor_;
};

}  // namespace hostkit
