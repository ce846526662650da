// Replaces the program's global operator new, exported so that the plug-in
// loaded with dlopen allocates through it too; a budget makes the allocation
// after the granted ones fail with std::bad_alloc.
#pragma once

#include <cstdint>

namespace qxtest {

class AllocationBudget {
 public:
  explicit AllocationBudget(std::int64_t granted);
  ~AllocationBudget();
  AllocationBudget(const AllocationBudget&) = delete;
  AllocationBudget& operator=(const AllocationBudget&) = delete;

  // True when an allocation was refused under this budget.
  bool Exhausted() const;
};

}  // namespace qxtest
