// A reallocate of the tests' own: behaves like the default one until told to fail.
#pragma once

#include <cstdint>

#include "status/StatusRecord.h"

namespace statustest {

// Growth requests still granted; negative means unlimited.
inline int gGrowthsAllowed = -1;

inline bool FailingReallocate(StatusRecord* record, std::uint32_t size) {
  if (size != 0 && size > record->capacity) {
    if (gGrowthsAllowed == 0) return false;
    if (gGrowthsAllowed > 0) --gGrowthsAllowed;
  }
  return DefaultReallocate(record, size);
}

// Resets the allowance around each test.
struct GrowthAllowance {
  explicit GrowthAllowance(int allowed) { gGrowthsAllowed = allowed; }
  ~GrowthAllowance() { gGrowthsAllowed = -1; }
};

inline StatusRecord FailingRecord() {
  StatusRecord record;
  record.reallocate = FailingReallocate;
  return record;
}

}  // namespace statustest
