#include "includes/oskit/quarks/thread.h"

#include <sched.h>

#include "qx/util/RaiseSiteLines.h"
#include "status/SourceInfo.h"

namespace nOSKIT000 {

namespace {

constexpr std::int64_t kThreadFailure = -52008;
constexpr const char* kFile = "includes/oskit/quarks/thread";

void ReportFailure(StatusBlock* status, std::uint64_t line) {
  SetStatus(status, kThreadFailure, qxsrc::kComponent, kFile, line);
}

}  // namespace

tThreadAttributes::tThreadAttributes(StatusBlock* status) noexcept : attributes_() {
  initialised_ = pthread_attr_init(&attributes_) == 0;
  if (!initialised_) ReportFailure(status, qxline::thread::kAttributes);
}

tThreadAttributes::~tThreadAttributes() {
  if (initialised_) pthread_attr_destroy(&attributes_);
}

bool tThreadAttributes::SetScheduling(std::int32_t priority, StatusBlock* status) noexcept {
  const int policy = priority > 0 ? SCHED_RR : SCHED_OTHER;
  sched_param parameters{};
  parameters.sched_priority = priority > 0 ? priority : 0;
  const bool set = initialised_ && pthread_attr_setschedpolicy(&attributes_, policy) == 0 &&
                   pthread_attr_setschedparam(&attributes_, &parameters) == 0 &&
                   pthread_attr_setinheritsched(&attributes_, PTHREAD_EXPLICIT_SCHED) == 0;
  if (!set) ReportFailure(status, qxline::thread::kCreate);
  return set;
}

bool tThreadAttributes::CreateThread(pthread_t* handle, void* (*main)(void*), void* argument,
                                     StatusBlock* status) const noexcept {
  if (pthread_create(handle, &attributes_, main, argument) == 0) return true;
  ReportFailure(status, qxline::thread::kCreate);
  return false;
}

}  // namespace nOSKIT000
