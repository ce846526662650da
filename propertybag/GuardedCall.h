// Runs one bag operation so that no exception reaches the host: memory exhaustion
// becomes E_OUTOFMEMORY, anything else E_FAIL.
#pragma once

#include <new>

#include "hostapi/HostTypes.h"

template <class Operation>
HRESULT GuardedCall(Operation&& operation) noexcept {
  try {
    return operation();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}
