// Replaces the global operator new of this test program so that a test can make the
// n-th allocation from now fail with std::bad_alloc.
#pragma once

namespace bagtest {

// Allocations still granted while the budget is set; the one after them fails.
class AllocationBudget {
 public:
  explicit AllocationBudget(int granted);
  ~AllocationBudget();
  AllocationBudget(const AllocationBudget&) = delete;
  AllocationBudget& operator=(const AllocationBudget&) = delete;

  // True when an allocation was refused under this budget.
  bool Exhausted() const;
};

}  // namespace bagtest
