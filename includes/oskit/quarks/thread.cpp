#include "includes/oskit/quarks/thread.h"

#include <sched.h>

namespace nOSKIT000 {

tThreadAttributes::tThreadAttributes() noexcept : attributes_() { initialised_ = pthread_attr_init(&attributes_) == 0; }

tThreadAttributes::~tThreadAttributes() {
  if (initialised_) pthread_attr_destroy(&attributes_);
}

bool tThreadAttributes::SetScheduling(std::int32_t priority) noexcept {
  if (!initialised_) return false;
  const int policy = priority > 0 ? SCHED_RR : SCHED_OTHER;
  sched_param parameters{};
  parameters.sched_priority = priority > 0 ? priority : 0;
  return pthread_attr_setschedpolicy(&attributes_, policy) == 0 &&
         pthread_attr_setschedparam(&attributes_, &parameters) == 0 &&
         pthread_attr_setinheritsched(&attributes_, PTHREAD_EXPLICIT_SCHED) == 0;
}

}  // namespace nOSKIT000
